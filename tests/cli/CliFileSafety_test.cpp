// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What pelorund-cli writes never destroys a file it should not: an output that is an input or
// another output is refused before any work, devices and pipes are written into rather than
// replaced, links and permissions survive, and a failure or Ctrl+C leaves everything as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "CliTestSupport.h"

namespace {

using namespace cli_test;

using CliFileSafety = TTempDirTest;

constexpr const char* kSong = "o4 l8 c d e f g a b > c";

TEST_F(CliFileSafety, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnyWork) {
  const fs::path song = Source("song.mml", kSong);
  const std::string songText = Read(song);
  ASSERT_EQ(0, Cli("compile " + Quote(song)).Status);
  const fs::path smf = dir_ / "song.mid";
  const std::string smfBytes = Read(smf);
  File("keep.mid", "keep");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(song, dir_ / "link.mid");
  fs::create_hard_link(song, dir_ / "hard.mid");

  struct {
    const char* name;
    std::string args;
  } cases[] = {
      {"-o over the source", "compile " + Quote(song) + " -o " + Quote(song)},
      {"--log over the source", "compile " + Quote(song) + " --log " + Quote(song)},
      {"--log over -o", "compile " + Quote(song) + " -o " + Quote(dir_ / "keep.mid") + " --log " +
                            Quote(dir_ / "keep.mid")},
      {"--log over -o, not there yet", "compile " + Quote(song) + " -o " + Quote(dir_ / "new.mid") + " --log " +
                                           Quote(dir_ / "sub" / ".." / "new.mid")},
      {"another spelling", "compile " + Quote(song) + " -o " + Quote(dir_ / "sub" / ".." / "." / "song.mml")},
      {"a link to the source", "compile " + Quote(song) + " -o " + Quote(dir_ / "link.mid")},
      {"a hard link of the source", "compile " + Quote(song) + " -o " + Quote(dir_ / "hard.mid")},
      {"render over its MIDI file", "render " + Quote(smf) + " -o " + Quote(smf)},
      {"render over its source", "render " + Quote(song) + " -o " + Quote(song)},
      {"import over its MIDI file", "import " + Quote(smf) + " -o " + Quote(smf)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = Cli(c.args);
    EXPECT_EQ(2, run.Status) << run.Out;
    EXPECT_NE(std::string::npos, run.Out.find("is the same file as")) << run.Out;
    EXPECT_EQ(songText, Read(song));
    EXPECT_EQ(smfBytes, Read(smf));
    EXPECT_EQ("keep", Read(dir_ / "keep.mid"));
    EXPECT_FALSE(fs::exists(dir_ / "new.mid"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.mid"));
  }
}

TEST_F(CliFileSafety, AnEndlessInputIsRefusedAfterItsFirstBytesOrTheSizeLimit) {
  // (Each run gives up after a while rather than read for ever.)
  const struct {
    std::string Args;
    const char* Says;
  } cases[] = {
      {"import /dev/zero -o -", "is not a Standard MIDI File"},
      {"play /dev/zero --device -1", "SMF"},
      {"render /dev/zero -o " + Quote(dir_ / "out.wav"), "SMF"},
      {"compile /dev/zero -o " + Quote(dir_ / "out.mid"), "cannot read source file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Shell("timeout -s KILL 30 " + Quote(fs::path(BIN_DIR) / "pelorund-cli") + " " + c.Args);
    EXPECT_EQ(2, run.Status) << run.Out;
    EXPECT_NE(std::string::npos, run.Out.find(c.Says)) << run.Out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
  EXPECT_FALSE(fs::exists(dir_ / "out.mid"));
}

TEST_F(CliFileSafety, NothingIsReplacedWhenAnyOutputCannotBeWritten) {
  const fs::path song = Source("song.mml", kSong);
  File("keep.mid", "keep");
  const TRun run =
      Cli("compile " + Quote(song) + " -o " + Quote(dir_ / "keep.mid") + " --log " + Quote(dir_ / "nodir" / "log.txt"));
  EXPECT_EQ(2, run.Status) << run.Out;
  EXPECT_NE(std::string::npos, run.Out.find("nodir/log.txt")) << run.Out;
  EXPECT_EQ("keep", Read(dir_ / "keep.mid"));

  // A file without write permission is refused, even for the superuser, and stays as it was.
  const fs::path readOnly = File("readonly.mid", "read only");
  ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));
  const TRun refused = Cli("compile " + Quote(song) + " -o " + Quote(readOnly));
  EXPECT_EQ(2, refused.Status) << refused.Out;
  EXPECT_NE(std::string::npos, refused.Out.find("read-only")) << refused.Out;
  EXPECT_EQ("read only", Read(readOnly));
}

TEST_F(CliFileSafety, LinksAndPermissionsOfAReplacedFileStay) {
  const fs::path song = Source("song.mml", kSong);
  const fs::path real = File("real.mid", "old");
  ASSERT_EQ(0, ::chmod(real.c_str(), 0600));
  fs::create_symlink("real.mid", dir_ / "link.mid");
  ASSERT_EQ(0, Cli("compile " + Quote(song) + " -o " + Quote(dir_ / "link.mid")).Status);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.mid"));
  EXPECT_EQ("MThd", Read(real).substr(0, 4));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(real).permissions() & fs::perms::mask);

  const fs::path wav = File("song.wav", "old");
  ASSERT_EQ(0, ::chmod(wav.c_str(), 0600));
  const TRun render = Cli("render " + Quote(song) + " -o " + Quote(wav));
  ASSERT_EQ(0, render.Status) << render.Out;
  EXPECT_EQ("RIFF", Read(wav).substr(0, 4));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(wav).permissions() & fs::perms::mask);
  EXPECT_EQ(4u, static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}))) << "a file was left behind";
}

TEST_F(CliFileSafety, PipesDevicesAndTheStandardOutputAreWrittenIntoNotReplaced) {
  const fs::path song = Source("song.mml", kSong);
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  // The reader runs beside the compile; both open the pipe, so neither waits for ever.
  // (The reader gives up after a while, should nothing ever open the pipe for writing.)
  const TRun run = Shell("timeout 20 cat " + Quote(fifo) + " > " + Quote(dir_ / "through.mid") + " & " +
                         Quote(fs::path(BIN_DIR) / "pelorund-cli") + " compile " + Quote(song) + " -o " + Quote(fifo) +
                         "; wait");
  EXPECT_EQ(0, run.Status) << run.Out;
  EXPECT_EQ("MThd", Read(dir_ / "through.mid").substr(0, 4));
  struct stat st {};
  ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A device node of its own (the null device's numbers), where the system allows making one.
  const fs::path null = dir_ / "null";
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(0, Cli("compile " + Quote(song) + " -o " + Quote(null)).Status);
    ASSERT_EQ(0, ::lstat(null.c_str(), &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
  }

  const TRun smf = Cli("compile " + Quote(song) + " -o -", (dir_ / "err.txt").string());
  EXPECT_EQ(0, smf.Status);
  EXPECT_EQ("MThd", smf.Out.substr(0, 4));
  const TRun wav = Cli("render " + Quote(song) + " -o -", (dir_ / "err.txt").string());
  EXPECT_EQ(0, wav.Status) << Read(dir_ / "err.txt");
  EXPECT_EQ("RIFF", wav.Out.substr(0, 4));
  EXPECT_GT(wav.Out.size(), 44u);
}

TEST_F(CliFileSafety, TheRenderNeverWritesThroughAPlantedLinkAndCleansUpOnCtrlC) {
  // A link planted where the temporary file used to be named (the target, ".tmp-" and the pid).
  const fs::path song = Source("song.mml", kSong);
  const fs::path victim = File("victim.txt", "precious");
  const TRun planted = Shell("cd " + Quote(dir_) + " && sh -c 'ln -s victim.txt out.wav.tmp-$$ && exec " +
                             Quote(fs::path(BIN_DIR) / "pelorund-cli") + " render song.mml -o out.wav'");
  EXPECT_EQ(0, planted.Status) << planted.Out;
  EXPECT_EQ("precious", Read(victim));
  EXPECT_EQ("RIFF", Read(dir_ / "out.wav").substr(0, 4));

  // A long song, interrupted while it renders: no temporary file stays, no target appears.
  const fs::path longSong = Source("long.mml", "t30 l1 [c e g]100");
  // Started directly, not through a shell, which would make a background job ignore SIGINT.
  const std::string cli = (fs::path(BIN_DIR) / "pelorund-cli").string();
  const std::string out = (dir_ / "long.wav").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::execl(cli.c_str(), cli.c_str(), "render", longSong.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  auto temporaries = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with("long.wav.")) ++count;
    return count;
  };
  for (int i = 0; i < 3000 && temporaries() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(1, temporaries()) << "the render did not start";
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(0, temporaries());
  EXPECT_FALSE(fs::exists(dir_ / "long.wav"));
}

}  // namespace
