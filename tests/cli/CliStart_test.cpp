// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Which commands load the playback libraries: compile and import must start without them.
#include <gtest/gtest.h>

#include <string>

#include "cli/CliTestSupport.h"

namespace {

using namespace cli_test;

class CliStartTest : public TTempDirTest {};

TEST_F(CliStartTest, OnlyThePlaybackCommandsLoadThePlaybackLibraries) {
  const fs::path song = File("song.mml", "c d e f");
  ASSERT_EQ(Cli("compile " + Quote(song)).Status, 0);
  const fs::path smf = dir_ / "song.mid";
  struct {
    std::string args;
    bool loadsPlayback;
  } const cases[] = {
      {"--version", false},
      {"--help", false},
      {"compile " + Quote(song) + " -o " + Quote(dir_ / "out.mid"), false},
      {"import " + Quote(smf) + " -o " + Quote(dir_ / "out.mml"), false},
      {"devices", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The dynamic loader names every library it opens, dlopen included.
    const TRun run = Shell("LD_DEBUG=libs " + Quote(fs::path(BIN_DIR) / "pelorund-cli") + " " + c.args);
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out.find("libfluidsynth") != std::string::npos, c.loadsPlayback);
    EXPECT_EQ(run.Out.find("librtmidi") != std::string::npos, c.loadsPlayback);
  }
}

}  // namespace
