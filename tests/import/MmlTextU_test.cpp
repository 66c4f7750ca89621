// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The MML text of an import: the whole text of a one-note file, and the lines that each kind of
// event gives, with and without the four options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SmfTestBytes.h"
#include "import/smf2mmlU.h"

namespace {

using namespace smf2mmlU;
using smf_bytes::SmfOfHex;

// Every option is off by default; the cases switch one on with designated initializers such as
// {.Reverse = true}.
struct TOptions {
  bool Bend = false;
  bool Mix = false;
  bool Direct = false;
  bool Reverse = false;
};

// Imports file with the given options and returns the whole MML text. controlNames is the text of
// controller names: "[ControlChange]\r\n91=Reverb\r\n" names controller 91 (5B hex), which then
// shows in its h line.
std::string Mml(const std::string& file, TOptions options = {}, const std::string& controlNames = "") {
  TSmf2Mml converter{std::filesystem::path()};
  converter.ControlNames.SetText(controlNames);
  converter.WriteBend = options.Bend;
  converter.MixVolume = options.Mix;
  converter.DirectVelocity = options.Direct;
  converter.ReverseOctave = options.Reverse;
  converter.ImportBytes(file);
  return MakeMml(converter);
}

// Splits on CR LF. The part after the last separator is always pushed, so text ending in CR LF
// gives a final empty string, and empty text gives one empty string.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

/// The lines of the block of MIDI channel `channel` (1-16) after its head line, up to the empty
/// line that opens the next block.
std::vector<std::string> Block(const std::string& mml, int channel) {
  const std::vector<std::string> lines = SplitCrLf(mml);
  // The head line pads channels below 10 with a zero: channel 1 gives "%track1  $mute01" and
  // channel 16 gives "%track16  $mute16".
  const std::string head =
      "%track" + std::to_string(channel) + "  $mute" + (channel < 10 ? "0" : "") + std::to_string(channel);
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : lines) {
    // The break is tested before the push and the head after it, so neither the head nor the
    // closing empty line ends up in the block. A text without the head gives an empty block.
    if (inside && line.empty()) break;
    if (inside) block.push_back(line);
    if (line == head) inside = true;
  }
  return block;
}

// Separator lines: 78 equals signs around the title, and 78 dashes around each channel's head.
const std::string kRuler = std::string(78, '=');
const std::string kDash = std::string(78, '-');

TEST(MmlText, OneNoteFileGivesTheWholeText) {
  const std::string mml = Mml(SmfOfHex(48, {"00 90 3C 64  30 80 3C 00  00 FF 2F 00"}));
  // The header holds a ruler, the empty title line "' " and a ruler, then track 0 with GM system
  // on and %sync, then the sixteen mute macros four to a line.
  std::string expected = "'" + kRuler + "\r\n' \r\n'" + kRuler + "\r\n%track0\r\n'`GMSYSTEMON\r\n%sync\r\n" +
                         "$mute01={@mute};  $mute02={@mute};  $mute03={@mute};  $mute04={@mute};  \r\n"
                         "$mute05={@mute};  $mute06={@mute};  $mute07={@mute};  $mute08={@mute};  \r\n"
                         "$mute09={@mute};  $mute10={@mute};  $mute11={@mute};  $mute12={@mute};  \r\n"
                         "$mute13={@mute};  $mute14={@mute};  $mute15={@mute};  $mute16={@mute};  \r\n"
                         "\r\n";
  const char* const mutes[] = {"01", "02", "03", "04", "05", "06", "07", "08",
                               "09", "10", "11", "12", "13", "14", "15", "16"};
  for (int channel = 1; channel <= 16; ++channel) {
    expected += "\r\n'" + kDash + "\r\n' \r\n'" + kDash + "\r\n%track" + std::to_string(channel) + "  $mute" +
                mutes[channel - 1] + "\r\n@y2 p64 v127 x100 y0 m0 u127 o4 l16 q0\r\n";
    // Only channel 1 holds the note. Key 60 for 48 ticks is c4, and velocity 100 against the
    // default u127 gives u-27. Every other channel rests for a quarter.
    expected += channel == 1 ? "u-27\r\nc4\r\n" : "r4\r\n";
  }
  EXPECT_EQ(expected, mml);
}

TEST(MmlText, ReverseOctaveIsDeclaredInTheHeader) {
  const std::vector<std::string> lines = SplitCrLf(Mml(SmfOfHex(48, {"00 FF 2F 00"}), {.Reverse = true}));
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ((std::vector<std::string>{"%track0", "'`GMSYSTEMON", "%sync", "%octrev"}),
            std::vector<std::string>(lines.begin() + 3, lines.begin() + 7));
}

TEST(MmlText, EventsBecomeTheirLines) {
  // Each block's first line ends in q, its gate difference; each case appends 0 or 4.
  const std::string defaults = "@y2 p64 v127 x100 y0 m0 u127 o4 l16 q";
  // Keys 60, 64 and 67 at velocity 127 from tick 0 to 48 share one line. Every note but the last
  // is written with step 0 and gate 4.
  const std::string triad = "00 90 3C 7F  00 90 40 7F  00 90 43 7F  30 80 3C 00  00 80 40 00  00 80 43 00";
  const std::string triad100 = "00 90 3C 64  00 90 40 64  00 90 43 64  30 80 3C 00  00 80 40 00  00 80 43 00";
  // Kick and snare, each 20 ticks long on a 24-tick step.
  const std::string drums = "00 9# 24 64  14 8# 24 00  04 9# 26 50  14 8# 26 00  04 FF 2F 00";
  // Replaces each '#' with the channel digit: '9' makes "9#" into 99 hex, a note-on on channel 10,
  // and '0' gives channel 1.
  auto onChannel = [](std::string text, char channel) {
    for (char& c : text)
      if (c == '#') c = channel;
    return text;
  };
  // Key 60, then key 84 two octaves higher, then key 60 again, each a quarter note.
  const std::string octaves = "00 90 3C 7F  30 80 3C 00  00 90 54 7F  30 80 54 00  00 90 3C 7F  30 80 3C 00";
  // Volume 63 at tick 0 and expression 64 at tick 48. Against the defaults v127 and x100 these
  // give v-64 and x-36.
  const std::string volumes = "00 B0 07 3F  30 B0 0B 40  30 FF 2F 00";
  // The drums step 24 ticks with a gate of 20. On channel 10 that is "c8,*20,100". On channel 1
  // the gap of 4 becomes q4, key 36 is "<<c" and velocity 80 after 100 is u-20. Gates of 20, 20,
  // 18 and 18 on 24-tick steps leave gaps of 4, 4, 6 and 6. The tie goes to the smaller gap, 4, so
  // the 18-tick notes carry a gate of 16. (12 + 6). A bend of 7F 7F is 16383, which is 8191 above
  // the centre 8192. Program 0 is written @1.
  const struct {
    const char* Name;
    std::string File;
    TOptions Options;
    int Channel;
    std::vector<std::string> Lines;
  } cases[] = {
      {"a chord shares one line", SmfOfHex(48, {triad}), {}, 1, {defaults + "0", "c0,4 e0,4 g4"}},
      {"a chord with direct velocity",
       SmfOfHex(48, {triad100}),
       {.Direct = true},
       1,
       {defaults + "0", "c0,4,100 e0,4,100 g4,4,100"}},
      {"a chord whose velocities differ is split",
       SmfOfHex(48, {"00 90 3C 64  00 90 40 6E  00 90 43 6E  "
                "30 80 3C 00  00 80 40 00  00 80 43 00"}),
       {},
       1,
       {defaults + "0", "u-27", "c0,4 u+10", "e0,4 g4"}},
      {"drums on channel 10 carry gate and velocity, q stays 0",
       SmfOfHex(48, {onChannel(drums, '9')}),
       {},
       10,
       {defaults + "0", "<<c8,*20,100", "d8,*20,80"}},
      {"the same notes on channel 1 use the gate difference",
       SmfOfHex(48, {onChannel(drums, '0')}),
       {},
       1,
       {defaults + "4", "u-27", "<<c8", "u-20", "d8"}},
      {"the most frequent gate difference wins, the smallest on a tie",
       SmfOfHex(48, {"00 90 3C 64  14 80 3C 00  04 90 3C 64  14 80 3C 00  04 90 3C 64  12 80 3C 00  "
                "06 90 3C 64  12 80 3C 00  06 FF 2F 00"}),
       {},
       1,
       {defaults + "4", "u-27", "c8", "c8", "c8,16.", "c8,16."}},
      {"octave marks", SmfOfHex(48, {octaves}), {}, 1, {defaults + "0", "c4", ">>c4", "<<c4"}},
      {"octave marks reversed",
       SmfOfHex(48, {octaves}),
       {.Reverse = true},
       1,
       {defaults + "0", "c4", "<<c4", ">>c4"}},
      {"volume and expression", SmfOfHex(48, {volumes}), {}, 1, {defaults + "0", "v-64r4", "x-36r4"}},
      {"volume and expression mixed",
       SmfOfHex(48, {volumes}),
       {.Mix = true},
       1,
       {defaults + "0", "v-51r4", "v-18r4"}},
      {"a bend to the top",
       SmfOfHex(48, {"00 E0 7F 7F  30 FF 2F 00"}),
       {.Bend = true},
       1,
       {defaults + "0", "y+8191", "r4"}},
      {"no bends without the option", SmfOfHex(48, {"00 E0 7F 7F  30 FF 2F 00"}), {}, 1, {defaults + "0", "r4"}},
      {"program 0", SmfOfHex(48, {"00 C0 00  30 FF 2F 00"}), {}, 1, {defaults + "0", "@1r4"}},
      {"tempo, pan and modulation",
       SmfOfHex(48, {"00 FF 51 03 07 A1 20  00 B0 0A 20  00 B0 01 05  30 FF 2F 00"}),
       {},
       1,
       {defaults + "0", "t120", "p-32", "m5r4"}},
      {"a tempo above 255",
       SmfOfHex(48, {"00 FF 51 03 03 0D 40  30 FF 2F 00"}),
       {},
       1,
       {defaults + "0", "t300r4"}},
      {"a rest of 200 ticks", SmfOfHex(48, {"81 48 FF 2F 00"}), {}, 2, {defaults + "0", "r1^*8"}},
      {"system exclusive",
       SmfOfHex(48, {"00 F0 05 41 10 42 12 F7  30 F0 03 7E 7F F7  30 FF 2F 00"}),
       {},
       1,
       {defaults + "0", "z$F0,$41,$10,$42,$12,$F7 '", "r4", "z$F0,$7E,$7F,$F7 '", "r4"}},
      {"system exclusive without its F7 keeps its last byte",
       SmfOfHex(48, {"00 F0 02 43 10"}),
       {},
       1,
       {defaults + "0", "z$F0,$43,$10,$F7 '"}},
      {"controllers 0 and 32 to 51 give only rests",
       SmfOfHex(48, {"00 B0 00 01  00 B0 20 02  00 B0 33 03  00 B0 34 04  "
                "00 B0 5B 28  30 B0 20 00  30 FF 2F 00"}),
       {},
       1,
       {defaults + "0", "h$34,  4 '", "h$5B, 40 'Reverb", "r4", "r4"}},
      {"meta texts",
       SmfOfHex(48, {"00 FF 01 05 61 22 62 22 63  00 FF 03 03 54 7B 7D  00 FF 05 02 6C 00  00 FF 06 00  "
                "00 FF 04 03 82 A0 20  00 FF 08 02 50 4E  00 FF 01 01 00  00 FF 02 03 41 42 E5  "
                "30 FF 2F 00"}),
       {},
       1,
       {defaults + "0", "%TEXT \"a'b'c\"", "{%TRACKNAME \"T()\"}", "{%LYRIC \"l\"}",
        "{%INSTRUMENT \"\x82\xA0 \"}", "%COPYRIGHT \"AB\xE5 \"r4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case names controller 91 Reverb and compares only its channel's block. The delta 81 48
    // is 200 ticks, written r1^*8, that is 192 plus 8. The tempo of 200000 microseconds is t300.
    // The text meta turns double quotes into single ones, and the track name's braces become
    // parentheses. The empty meta 06, the meta 08 and a text of one zero byte give no line.
    // Controllers 0, 32 and 51 give no line, while controller 52 gives "h$34,  4".
    EXPECT_EQ(c.Lines, Block(Mml(c.File, c.Options, "[ControlChange]\r\n91=Reverb\r\n"), c.Channel));
  }
}

// 48 ticks make a quarter, so 192 make a whole note. A step is written with dots and joined
// lengths: "^" adds and "_" takes away, so 132 is 2. (144) less 16 (12), and 624 is three whole
// notes and a quarter. A length with no such form, like 7 or 191, is written in ticks after *.
// Gates shorter than a sixteenth are always written in ticks, so 3 is the step 64 but the gate *3,
// and 195 is 1^64 as a step but 1^*3 as a gate.
TEST(MmlText, LengthsAreWrittenInLengthNotation) {
  const struct {
    int64_t Ticks;
    const char* Step;
    const char* Gate;
  } cases[] = {
      {0, "0", "0"},         {3, "64", "*3"},       {6, "32", "*6"},         {9, "32.", "*9"},
      {12, "16", "16"},      {36, "8.", "8."},      {132, "2._16", "2._16"}, {156, "1_8.", "1_8."},
      {168, "2..", "2.."},   {192, "1", "1"},       {7, "*7", "*7"},         {193, "1^*1", "1^*1"},
      {200, "1^*8", "1^*8"}, {195, "1^64", "1^*3"}, {384, "1^1", "1^1"},     {624, "1^1^1^4", "1^1^1^4"},
      {191, "*191", "*191"}, {-5, "*-5", "*-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ticks);
    EXPECT_EQ(c.Step, StepLength(c.Ticks));
    EXPECT_EQ(c.Gate, GateLength(c.Ticks));
  }
  // RestText writes nothing for 0 ticks, and otherwise an r before the step form.
  EXPECT_EQ("", RestText(0));
  EXPECT_EQ("r1^*8", RestText(200));
}

// The title line, lines[1], gets the mark only when the text's code page 932 bytes also read as
// UTF-8; ASCII text, and code page 932 text that is not UTF-8, leave it as "' ".
TEST(MmlText, TextThatWouldPassForUtf8IsMarkedInItsTitleLine) {
  const std::string mark = "\x83\x56\x83\x74\x83\x67JIS";  // "シフトJIS" in code page 932
  const struct {
    const char* Name;
    std::string Text;  // of a text event: its length and bytes
    std::string TitleLine;
  } cases[] = {
      {"ASCII only", "02 61 62", "' "},
      {"code page 932 that is no UTF-8", "02 83 56", "' "},
      // "ﾃｩ" in UTF-8 becomes C3 A9 in code page 932, which UTF-8 reads as "é".
      {"code page 932 that is UTF-8 too", "06 EF BE 83 EF BD A9", "' " + mark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A file holding only a text meta event, whose length and bytes come from the case.
    const std::vector<std::string> lines = SplitCrLf(Mml(SmfOfHex(48, {"00 FF 01 " + c.Text})));
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(c.TitleLine, lines[1]);
  }
}

// MaxTextSize is set after ImportBytes, so the check happens in MakeMml. The whole text of this
// one-note song, with its sixteen channel blocks, is over 500 bytes, so MakeMml throws.
TEST(MmlText, TextLargerThanTheLimitIsRefused) {
  TSmf2Mml converter{std::filesystem::path()};
  converter.ImportBytes(SmfOfHex(48, {"00 90 3C 64  30 80 3C 00"}));
  converter.MaxTextSize = 500;
  EXPECT_THROW(MakeMml(converter), ESmf2Mml);
}

}  // namespace
