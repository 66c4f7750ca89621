// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/CompilerU.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CompileTestSupport.h"
#include "common/FileUtils.h"
#include "common/TextCodec.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TTestCompile;
using Lines = std::vector<std::string>;

// Tests the music compiler: log lines with row and column, parameter clamping, channels and sync,
// budgets that stop runaway sources, the command table, writing the SMF and log files, and loading
// source text. Most tests drive TTestCompile, which holds a TCompiler and exposes its result, log
// and event lines; the file tests use TCompiler directly, through LoadSource or SetSource followed
// by Compile or Run. Log lines and messages are CP932, so Utf8 and Cp932 convert them for
// comparison with readable expectations.
Lines Utf8(const Lines& lines) {
  Lines out;
  for (const std::string& line : lines) out.push_back(pelorund::Cp932ToUtf8(line));
  return out;
}

// value() throws when the text has no CP932 form, so a wrong expectation fails at once.
std::string Cp932(const std::string& utf8) { return pelorund::Utf8ToCp932(utf8).value(); }

TEST(CompileLog, ErrorAndWarningLinesWithRowAndColumn) {
  const struct {
    const char* Source;
    Lines Middle;
    bool Ok;
    int Row, Column;
  } cases[] = {
      {"*", {"停止:[Y1,X1]: ｢*｣ : 未定義のコマンド又は文法エラーです."}, false, 1, 1},
      {"N200,4", {"注意:[Y1,X6]: ｢N｣ : 値が書き換えられました.  200  ->  127"}, true, 1, 6},
      {"c d\r\n  e %bogus", {"停止:[Y2,X10]: ｢%bogus｣ : 未定義のコマンド又は文法エラーです."}, false, 2, 10},
      // A note looks for a following "," or tie mark, so the position stands after the blank.
      {"n300,4 n-5,4",
       {"注意:[Y1,X7]: ｢n｣ : 値が書き換えられました.  300  ->  127",
        "注意:[Y1,X12]: ｢n｣ : 値が書き換えられました.  -5  ->  0"},
       true, 1, 12},
      {"n300,4 *", {"注意:[Y1,X7]: ｢n｣ : 値が書き換えられました.  300  ->  127",
                    "停止:[Y1,X8]: ｢*｣ : 未定義のコマンド又は文法エラーです."}, false, 1, 8},
      // A double-byte character counts as one column.
      {"\x82\xa0" "c %z", {"停止:[Y1,X5]: ｢%z｣ : 未定義のコマンド又は文法エラーです."}, false, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TTestCompile run(c.Source);
    run.Run();
    EXPECT_EQ(c.Ok, run.Result.Ok);
    EXPECT_EQ(c.Middle, Utf8(run.MiddleLogLines()));
    EXPECT_EQ(c.Row, run.Result.Row);
    EXPECT_EQ(c.Column, run.Result.Column);
    // The log opens with the header and the fixed time stamp.
    EXPECT_EQ("[Pelorund] 2026/01/02 03:04:05", run.Compiler.Log.front());
    // Successful runs warn exactly when middle lines exist and end the log with the result
    // message; failed runs end the log with the error and produce no SMF bytes.
    if (c.Ok) {
      EXPECT_EQ(c.Middle.size() > 0, run.Result.Warning);
      EXPECT_EQ(Cp932("終了: 2026/01/02 03:04:05"), run.Result.Message);
      EXPECT_EQ(run.Result.Message, run.Compiler.Log.back());
    } else {
      EXPECT_EQ(run.Compiler.Log.back(), run.Result.Message);
      EXPECT_TRUE(run.Compiler.SmfImage.empty());
    }
  }
}

TEST(CompileLog, LowerCaseWordsAreFoundAndLoggedAsWritten) {
  // Words match in any letter case; the warning column, 33, is the position right after n500,4 at
  // the end of the line.
  TTestCompile run("%track 1 c %Track2 %sYnC d n500,4");
  run.Run();
  ASSERT_TRUE(run.Result.Ok) << pelorund::Cp932ToUtf8(run.Result.Message);
  EXPECT_EQ(Lines{"注意:[Y1,X33]: ｢n｣ : 値が書き換えられました.  500  ->  127"}, Utf8(run.MiddleLogLines()));
}

TEST(CompileLog, EmptySourceKeepsTheCallersResultAndWritesNoEvents) {
  // Sources with nothing to compile: empty, only comments and braces, and bytes outside ASCII.
  for (const char* source : {"", "  ' only a comment\r\n{ and { nested } braces }", "\x82\xa0\x82\xa2"}) {
    SCOPED_TRACE(source);
    TTestCompile run(source);
    // Preset to false to show that Run leaves the caller's Ok alone when there is nothing to
    // compile.
    run.Result.Ok = false;
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    // Only two log lines, the header and the closing line, and no SMF.
    EXPECT_EQ(2u, run.Compiler.Log.size());
    EXPECT_TRUE(run.Compiler.SmfImage.empty());
  }
}

TEST(CompileLog, ClampParam) {
  // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int; with Min 10
  // above Max 5 the value 7 becomes 10, so the lower bound wins.
  const struct {
    int64_t Min, Max;
    int Value, After;
    bool Changed;
    const char* Message;
  } cases[] = {
      {0, 127, 200, 127, true, "値が書き換えられました.  200  ->  127"},
      {0, 127, 64, 64, false, "unchanged"},
      {1, 65535, 0, 1, true, "値が書き換えられました.  0  ->  1"},
      {10, 5, 7, 10, true, "値が書き換えられました.  7  ->  10"},
      {0, 2147483647, -2147483647 - 1, 0, true, "値が書き換えられました.  -2147483648  ->  0"},
  };
  TCompiler compiler;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    int value = c.Value;
    // Preset so that a call leaving the message alone is visible.
    std::string message = "unchanged";
    EXPECT_EQ(c.Changed, compiler.ClampParam(c.Min, c.Max, value, message));
    EXPECT_EQ(c.After, value);
    EXPECT_EQ(c.Message, pelorund::Cp932ToUtf8(message));
  }
}

TEST(CompileDriver, TracksChannelsAndSync) {
  // Event lines read as tick, channel (left out for channel 0), kind, note and velocity; a quarter
  // is 48 ticks, a whole note 192. %TRACK n plays on channel n-1, and %SYNC moves every track to
  // the latest position, so in the third case d starts at 192, where track 1's whole note ends.
  const struct {
    const char* Source;
    Lines Events;
  } cases[] = {
      {"%TRACK 5 c", {"0 ch4 on 60 127", "48 ch4 off 60"}},
      {"%TRACK1 c4 %TRACK2 e4", {"0 on 60 127", "0 ch1 on 64 127", "48 off 60", "48 ch1 off 64"}},
      {"%TRACK1 c1 %TRACK2 c4 %SYNC d4",
       {"0 on 60 127", "0 ch1 on 60 127", "48 ch1 off 60", "192 off 60", "192 ch1 on 62 127", "240 ch1 off 62"}},
      {"%SYNC c", {"0 on 60 127", "48 off 60"}},
      {"%TRACK1 c1 %SYNC %TRACK3 c", {"0 on 60 127", "192 off 60", "192 ch2 on 60 127", "240 ch2 off 60"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    EXPECT_EQ(c.Events, testing_support::CompileEvents(c.Source));
  }
}

TEST(CompileDriver, FinalTieIsReleasedAtTheCommonEnd) {
  TTestCompile run("%TRACK1 c& %TRACK2 c1");
  run.Run();
  ASSERT_TRUE(run.Result.Ok);
  // Track 1's tie is never closed by a following note, so its note-off is held to 192, the end of
  // track 2's whole note.
  EXPECT_EQ((Lines{"0 on 60 127", "0 ch1 on 60 127", "192 ch1 off 60", "192 off 60"}), run.EventLines());
  EXPECT_EQ(192, run.Compiler.Smf.EndTick);
  // The end-of-track event has delta 0 after the last note-off.
  const std::vector<uint8_t>& smf = run.Compiler.SmfImage;
  ASSERT_GE(smf.size(), 4u);
  // The last four bytes are delta 0 and the end-of-track meta event FF 2F 00.
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0xFF, 0x2F, 0x00}), std::vector<uint8_t>(smf.end() - 4, smf.end()));
}

TEST(CompileDriver, LimitsStopTheCompileWithAMessage) {
  // Column is the end of the word that crossed the limit: in the third case one long rest fits and
  // the second, ending at column 23, does not.
  const struct {
    const char* Source;
    const char* Message;
    int Column;
  } cases[] = {
      {"%TRACK 10000", "トラック番号が大きすぎます(最大9999).", 12},
      {"c*300000000", "演奏位置がSMFで表せる範囲を超えました.", 11},
      {"r*200000000 r*200000000", "演奏位置がSMFで表せる範囲を超えました.", 23},
      {"c4,*300000000", "演奏位置がSMFで表せる範囲を超えました.", 13},
      {"r_*200000000 r_*200000000", "演奏位置がSMFで表せる範囲を超えました.", 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TTestCompile run(c.Source);
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    EXPECT_NE(std::string::npos, pelorund::Cp932ToUtf8(run.Result.Message).find(c.Message));
    EXPECT_EQ(c.Column, run.Result.Column);
  }
}

TEST(CompileDriver, EveryCommandWordIsRegistered) {
  TCompiler compiler;
  // 151 is the full count of registered words; the first list samples every group, and the second
  // names words that must not be commands.
  EXPECT_EQ(151u, compiler.CommandCount());
  for (const char* word : {"A", "N", "R", "@", "<", ">", "@CH", "@MUTEOFF", "%TRACK", "%CUEPOINT", "*A", "*z", "[",
                           "|", "]", "$", ";", "/", ":", "&", "~", "@MSET", "@XR", "`GMSYSTEMON", "`MLD_LOOPTO"}) {
    EXPECT_TRUE(compiler.HasCommand(word)) << word;
  }
  for (const char* word : {"*", "%", "@MUTEON", "H1"}) EXPECT_FALSE(compiler.HasCommand(word)) << word;
}

TEST(CompileDriver, RunawaySourcesStopWithAMessage) {
  // A huge loop of notes hits the event budget, a huge loop or length of rests the position limit,
  // and nested loops of zero rests the command budget.
  const struct {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"[c]2147483647", "イベントの数が多すぎます."},
      {"[r*1000000]2147483647", "演奏位置がSMFで表せる範囲を超えました."},
      {"c*2147483647~d", "演奏位置がSMFで表せる範囲を超えました."},
      {"[[[[[r0]1000]1000]1000]1000]1000", "コマンドの実行回数が多すぎます"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Source);
    TTestCompile run(c.Source);
    // Smaller budgets than the defaults, so the test stays short under the sanitizers too.
    run.Compiler.MaxCommands = 1'000'000;
    run.Compiler.MaxEvents = 200'000;
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    EXPECT_NE(std::string::npos, pelorund::Cp932ToUtf8(run.Result.Message).find(c.Message));
    EXPECT_TRUE(run.Compiler.SmfImage.empty());
  }
}

TEST(CompileDriver, ReadingAndFileSizeAreBoundedLikeCommands) {
  const std::string blanks(10'000, ' ');
  const std::string mebibyte(1 << 20, 'x');
  // Loops over blanks or comments do almost nothing yet are read again on each pass, so with
  // MaxBytesRead lowered they still stop with the command-count message; a repeated long text
  // stops at MaxSmfBytes with the SMF-size message.
  const struct {
    const char* Name;
    std::string Source;
    const char* Message;
  } cases[] = {
      {"a loop over blanks", "[" + blanks + "]50000000", "コマンドの実行回数が多すぎます"},
      {"a loop over a comment", "[{" + mebibyte + "}]1000000", "コマンドの実行回数が多すぎます"},
      {"a count behind a comment", "[ [c]{" + mebibyte + "}2 ]1000000", "コマンドの実行回数が多すぎます"},
      {"a macro over blanks", "$m=" + blanks + "; [$m]50000000", "コマンドの実行回数が多すぎます"},
      {"a long text repeated", "[%TEXT \"" + mebibyte + "\"]100000", "SMFが大きすぎます(最大100000000バイト)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestCompile run(c.Source);
    // Smaller budgets than the defaults, so the test stays short under the sanitizers too.
    run.Compiler.MaxBytesRead = 50'000'000;
    run.Compiler.MaxSmfBytes = 10'000'000;
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    EXPECT_NE(std::string::npos, pelorund::Cp932ToUtf8(run.Result.Message).find(c.Message)) << pelorund::Cp932ToUtf8(run.Result.Message);
    EXPECT_TRUE(run.Compiler.SmfImage.empty());
  }
  // Music far larger than real songs stays within the budgets.
  TTestCompile big("[" + blanks + "c]2000 [%TEXT \"" + std::string(1000, 'x') + "\"]1000");
  big.Run();
  EXPECT_TRUE(big.Result.Ok) << pelorund::Cp932ToUtf8(big.Result.Message);
}

TEST(CompileLog, WarningsPastTheFirstHundredOfAKindAreCounted) {
  // "]1" is raised to 2 with a warning at each of its 10,000 arrivals.
  TTestCompile run("[[r]1]5000 n200,");
  run.Run();
  ASSERT_TRUE(run.Result.Ok);
  EXPECT_TRUE(run.Result.Warning);
  const Lines log = Utf8(run.Compiler.Log);
  // 104 lines: the header, the first 100 warnings of the loop kind, the single n warning, one line
  // counting the other 9900, and the closing line.
  ASSERT_EQ(104u, log.size());
  // The cursor stands where the loop jumped to, or behind the count at the last pass.
  EXPECT_EQ("注意:[Y1,X2]: ｢]｣ : 値が書き換えられました.  1  ->  2", log[1]);
  EXPECT_EQ("注意:[Y1,X5]: ｢]｣ : 値が書き換えられました.  1  ->  2", log[100]);
  EXPECT_EQ("注意:[Y1,X16]: ｢n｣ : 値が書き換えられました.  200  ->  127", log[101]);
  EXPECT_EQ("注意: ほかに同じ種類の注意が9900件ありました(省略).", log[102]);
  EXPECT_EQ(0u, log[103].find("終了: "));
}

TEST(CompileDriver, EventAndCommandBudgets) {
  {
    TTestCompile run("c c c c");
    run.Compiler.MaxEvents = 5;
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    EXPECT_NE(std::string::npos, pelorund::Cp932ToUtf8(run.Result.Message).find("イベントの数が多すぎます."));
    EXPECT_EQ(6, run.Result.Column);  // the third note adds the sixth event
  }
  {
    TTestCompile run("r r r r");
    // Four rests against a budget of three commands.
    run.Compiler.MaxCommands = 3;
    run.Run();
    EXPECT_FALSE(run.Result.Ok);
    EXPECT_NE(std::string::npos, pelorund::Cp932ToUtf8(run.Result.Message).find("コマンドの実行回数が多すぎます"));
  }
}

class CompileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelorund-compile-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Cleared first in case an earlier run left a folder with this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A missing file reads as <missing>, so a comparison shows it instead of throwing.
  static std::string Read(const fs::path& file) { return pelorund::ReadFileBytes(file).value_or("<missing>"); }

  fs::path dir_;
};

TEST_F(CompileFiles, WritesTheSmfAndTheLogFile) {
  TCompiler compiler;
  // A fixed clock makes the header and closing lines predictable.
  compiler.Now = [] { return std::string("2026/01/02 03:04:05"); };
  pelorund::WriteFileAtomic(dir_ / "song.mml", "n999,4\nc");
  ASSERT_TRUE(compiler.LoadSource(dir_ / "song.mml"));
  TFuncResult result;
  compiler.Compile(dir_ / "song.mid", result, dir_ / "CompileLog.txt");
  ASSERT_TRUE(result.Ok);
  EXPECT_TRUE(result.Warning);
  // The warning stands at row 2, column 0: LoadSource made the newline a CR LF and the note looked
  // past it for a following mark. The log file has CR LF line ends and is CP932.
  EXPECT_EQ(Cp932("[Pelorund] 2026/01/02 03:04:05\r\n"
                  "注意:[Y2,X0]: ｢n｣ : 値が書き換えられました.  999  ->  127\r\n"
                  "終了: 2026/01/02 03:04:05\r\n"),
            Read(dir_ / "CompileLog.txt"));
  // Written as it is made, the file holds what a compile in memory gives.
  const std::string smf = Read(dir_ / "song.mid");
  // The same source compiled in memory must give the very bytes written to the file, whose compile
  // reports SmfSize but keeps no image.
  TCompiler inMemory;
  inMemory.SetSource("n999,4\nc");
  TFuncResult memoryResult;
  inMemory.Run(memoryResult);
  EXPECT_EQ(std::string(inMemory.SmfImage.begin(), inMemory.SmfImage.end()), smf);
  EXPECT_EQ(smf.size(), compiler.SmfSize);
  EXPECT_TRUE(compiler.SmfImage.empty());
}

TEST_F(CompileFiles, FailedOrEmptyCompileLeavesAnOlderSmfUntouched) {
  // One source fails and the other has nothing to play; neither may replace the older SMF, but
  // each still writes a log.
  for (const char* source : {"c %x", "' nothing to play"}) {
    SCOPED_TRACE(source);
    pelorund::WriteFileAtomic(dir_ / "song.mid", "older file");
    TCompiler compiler;
    compiler.SetSource(source);
    TFuncResult result;
    compiler.Compile(dir_ / "song.mid", result, dir_ / "CompileLog.txt");
    EXPECT_EQ("older file", Read(dir_ / "song.mid"));
    EXPECT_NE("<missing>", Read(dir_ / "CompileLog.txt"));
  }
}

TEST_F(CompileFiles, UnwritableOutputThrowsAndWritesNoLog) {
  TCompiler compiler;
  compiler.SetSource("c");
  TFuncResult result;
  EXPECT_THROW(compiler.Compile(dir_ / "missing-dir" / "song.mid", result, dir_ / "CompileLog.txt"),
               std::runtime_error);
  // The output failure is thrown before any log file appears.
  EXPECT_FALSE(fs::exists(dir_ / "CompileLog.txt"));
}

TEST_F(CompileFiles, LoadSourceEndsEveryLineWithCrLf) {
  struct TCase {
    std::string raw;
    std::string text;
  };
  // LF, CR and CR LF all become CR LF, a non-empty last line gains one, and a NUL ends the text,
  // keeping what came before it without adding a line end.
  const TCase cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\n\nb", "a\r\n\r\nb\r\n"},
      {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
      {"a\r\r\n", "a\r\n\r\n"},
      {"\n", "\r\n"},
      {"\r\n\r", "\r\n\r\n"},
      {std::string("a\0b\nc", 5), "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw));
    TCompiler compiler;
    // Old text and a moved cursor show that a load replaces both.
    compiler.SetSource("old");
    compiler.Scanner.Cursor = 2;
    pelorund::WriteFileAtomic(dir_ / "song.mml", c.raw);
    EXPECT_TRUE(compiler.LoadSource(dir_ / "song.mml"));
    EXPECT_EQ(compiler.Scanner.Text(), c.text);
    EXPECT_EQ(compiler.Scanner.Cursor, 0u);
  }
}

TEST_F(CompileFiles, LoadFailureKeepsTheOldText) {
  TCompiler compiler;
  compiler.SetSource("old");
  compiler.Scanner.Cursor = 1;
  EXPECT_FALSE(compiler.LoadSource(dir_ / "missing.mml"));
  // Neither a missing file nor a directory may replace the text or move the cursor.
  EXPECT_FALSE(compiler.LoadSource(dir_));
  EXPECT_EQ(compiler.Scanner.Text(), "old");
  EXPECT_EQ(compiler.Scanner.Cursor, 1u);
}

TEST_F(CompileFiles, LoadSourceFailureKeepsNothingToCompile) {
  TCompiler compiler;
  // Loading fails the same way on a fresh compiler with no text at all.
  EXPECT_FALSE(compiler.LoadSource(dir_ / "no-such.mml"));
}

TEST(CompileDriver, ChordDefinitionsComeFromTheGivenFile) {
  const fs::path file = fs::temp_directory_path() / ("pelorund-chords-" + std::to_string(::getpid()) + ".ini");
  pelorund::WriteFileAtomic(file, "[chord]\r\nPOW=0,7,12\r\n");
  TCompiler compiler(file);
  // The file is removed right after construction, so its definitions must already have been read.
  fs::remove(file);
  compiler.SetSource("@C c(POW)");
  TFuncResult result;
  compiler.Run(result);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ((Lines{"0 on 60 127", "0 on 67 127", "48 off 60", "48 off 67"}), testing_support::Events(compiler));
}

TEST(CompileDriver, MissingChordFileMakesChordNamesFail) {
  // With no chord file the chord name M is unknown, so the compile fails.
  TCompiler compiler(fs::path("/nonexistent/chord.ini"));
  compiler.SetSource("c(M)");
  TFuncResult result;
  compiler.Run(result);
  EXPECT_FALSE(result.Ok);
}

}  // namespace
