// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// pelorund-cli import end to end: the real files of the shared corpus import and compile back,
// the options reach the text, and bad input ends with a clear message and exit status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "SmfTestBytes.h"

namespace {

using namespace cli_test;

// Key 60; a controller 91, a bend to the top and a volume of 63; key 84 (two octaves up).
const std::string kSong =
    smf_bytes::SmfOfHex(48, {"00 90 3C 64  30 80 3C 00  00 B0 5B 28  00 E0 7F 7F  00 B0 07 3F  "
                        "00 90 54 64  30 80 54 00  00 FF 2F 00"});

// The tests create and read their files in the fixture's dir_ through the shared File, Read, Cli
// and Quote helpers.
class CliImport : public TTempDirTest {
 protected:
  // A plain substring search, so an empty part always counts as present.
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// Every .mid or .kar file of the corpus is imported twice, once with the defaults and once with
// every mapping flag. Each time, the text must compile back to a file that starts with "MThd".
TEST_F(CliImport, CorpusFilesImportAndCompileBack) {
  const fs::path corpus = fs::path(SOURCE_DIR) / ".." / "shared" / "corpus" / "midi";
  // A checkout without the shared corpus skips the test; a corpus directory without a single
  // matching file still fails at the ASSERT below.
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".mid" || extension == ".kar") files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting makes the run order, and the first failure
  // reported, the same on every machine.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    // The flags come after the output path and carry their own leading space; the empty string
    // means the defaults. Both passes write the same .mml and .mid names, so the second replaces
    // the first.
    for (const std::string flags : {"", " --bend --mix-volume --direct-velocity --reverse-octave"}) {
      SCOPED_TRACE(file.filename().string() + flags);
      const fs::path mml = dir_ / (file.stem().string() + ".mml");
      const fs::path mid = dir_ / (file.stem().string() + ".mid");
      const TRun import = Cli("import " + Quote(file) + " -o " + Quote(mml) + flags);
      ASSERT_EQ(0, import.Status) << import.Out;
      // An import can succeed with a warning (the damaged file below does), so a clean corpus file
      // must also produce no warning.
      EXPECT_FALSE(Has(import.Out, "warning")) << import.Out;
      const TRun compile = Cli("compile " + Quote(mml) + " -o " + Quote(mid));
      EXPECT_EQ(0, compile.Status) << compile.Out;
      EXPECT_EQ("MThd", Read(mid).substr(0, 4));
    }
  }
}

// Without -o, the output is named after the input with .mml, and that name is reported. With -o -,
// the same bytes go to standard output instead.
TEST_F(CliImport, StandardOutputGetsTheSameBytesAsTheDefaultFile) {
  const fs::path song = File("song.mid", kSong);
  const TRun toFile = Cli("import " + Quote(song));
  ASSERT_EQ(0, toFile.Status) << toFile.Out;
  EXPECT_TRUE(Has(toFile.Out, "song.mml")) << toFile.Out;
  const std::string written = Read(dir_ / "song.mml");
  // Standard error goes to stderr.txt, so toStdout.Out holds only standard output and can be
  // compared byte for byte with the file.
  const TRun toStdout = Cli("import " + Quote(song) + " -o -", (dir_ / "stderr.txt").string());
  EXPECT_EQ(0, toStdout.Status);
  EXPECT_EQ(written, toStdout.Out);
  // The text opens with an apostrophe, 78 '=' and CR LF: 1 + 78 + 2 = 81 bytes.
  EXPECT_EQ("'" + std::string(78, '=') + "\r\n", written.substr(0, 81));
  // On success nothing reaches standard error, not even the output's name.
  EXPECT_EQ("", Read(dir_ / "stderr.txt"));
}

// Each flag is checked by text it must add and by text of the default output it must remove, so a
// flag that changed nothing would fail on Absent.
TEST_F(CliImport, FlagsAndControllerNamesReachTheText) {
  const fs::path song = File("song.mid", kSong);
  // The ini gives controller 91 a name; the --controls-ini case expects it in place of the default
  // comment.
  const fs::path names = File("names.ini", "[ControlChange]\r\n91=Hall\r\n");
  const struct {
    std::string Flags;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"",
       {"\r\nu-27\r\nc4\r\nh$5B, 40 'Reverb Send Level\r\nv-64\r\n>>c4\r\n"},
       {"%octrev", "y+8191", ",100"}},
      {"--reverse-octave", {"%sync\r\n%octrev\r\n", "\r\nv-64\r\n<<c4\r\n"}, {">>"}},
      {"--bend", {"Level\r\ny+8191\r\n"}, {}},
      {"--direct-velocity", {"\r\nc4,4,100\r\n", "\r\n>>c4,4,100\r\n"}, {"u-27"}},
      {"--mix-volume", {"\r\nv-51\r\n"}, {"v-64"}},
      {"--controls-ini " + Quote(names), {"h$5B, 40 'Hall\r\n"}, {"Reverb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Flags);
    // The flags follow -o -, so the text is read from standard output and no file is written.
    const TRun run = Cli("import " + Quote(song) + " -o - " + c.Flags);
    ASSERT_EQ(0, run.Status) << run.Out;
    for (const std::string& part : c.Present) EXPECT_TRUE(Has(run.Out, part)) << part;
    for (const std::string& part : c.Absent) EXPECT_FALSE(Has(run.Out, part)) << part;
  }
}

// Each case must exit 2 and name its problem. The song is read back at the end to show no failure
// touched the input.
TEST_F(CliImport, BadUsageAndUnreadableFilesExitWithTwo) {
  const fs::path song = File("song.mid", kSong);
  const struct {
    std::string Args;
    std::string Says;
  } cases[] = {
      {"import", "no input file"},
      {"import " + Quote(song) + " --loud", "unknown option --loud"},
      {"import " + Quote(song) + " -o", "-o needs a value"},
      {"import " + Quote(song) + " " + Quote(song), "more than one input file"},
      {"import " + Quote(dir_ / "missing.mid"), "missing.mid\" cannot be read"},
      {"import " + Quote(File("text.mid", "just text")), "text.mid\" is not a Standard MIDI File"},
      {"import " + Quote(File("zero.mid", smf_bytes::Header(1, 1, 0))), "zero.mid\" declares a time base of 0"},
      {"import " + Quote(song) + " --controls-ini " + Quote(dir_ / "none.ini"), "none.ini"},
      {"import " + Quote(song) + " -o " + Quote(dir_ / "no-dir" / "x.mml"), "x.mml"},
      {"import " + Quote(song) + " -o " + Quote(song), "is the same file as"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Cli(c.Args);
    EXPECT_EQ(2, run.Status);
    EXPECT_TRUE(Has(run.Out, c.Says)) << run.Out;
  }
  // This matters most for the last case, where -o names the input itself.
  EXPECT_EQ(kSong, Read(song));
}

// "MThd" alone is a header cut short, so the import fails. The song.mml already there, the default
// output for song.mid, keeps its bytes.
TEST_F(CliImport, AFailedImportLeavesTheOldTextAlone) {
  File("song.mml", "older");
  const TRun run = Cli("import " + Quote(File("song.mid", "MThd")));
  EXPECT_EQ(2, run.Status);
  EXPECT_EQ("older", Read(dir_ / "song.mml"));
}

// Unlike the cut header above, a file cut inside a track still imports with status 0: what was
// read before the cut reaches cut.mml, with a warning.
TEST_F(CliImport, DamagedFileIsImportedAsFarAsItGoesWithAWarning) {
  // Three track chunks declared, one present, cut inside its second note.
  const fs::path cut =
      File("cut.mid", smf_bytes::Header(1, 3, 48) +
                          smf_bytes::Chunk("MTrk", smf_bytes::Hex("00 90 3C 64  30 80 3C 00  00 90")));
  const TRun run = Cli("import " + Quote(cut));
  EXPECT_EQ(0, run.Status);
  // The warning quotes the path as given on the command line and calls the only chunk present
  // track chunk 1.
  EXPECT_TRUE(Has(run.Out, "warning: '" + cut.string() + "': the file ends inside track chunk 1")) << run.Out;
  // Only the note read completely is checked here.
  EXPECT_TRUE(Has(Read(dir_ / "cut.mml"), "\r\nu-27\r\nc4\r\n"));
}

}  // namespace
