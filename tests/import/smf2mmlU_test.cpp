// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The import model: reading an SMF into sixteen channel lists, the passes that give notes their
// durations, gaps and rests, and how damaged files are read.
#include "import/smf2mmlU.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "SmfTestBytes.h"
#include "compiler/CompilerU.h"

namespace {

using namespace smf2mmlU;
using smf_bytes::Chunk;
using smf_bytes::Header;
using smf_bytes::Hex;
using smf_bytes::SmfOfHex;

/// One event of `track` as "time kind fields gap": "0 on 60 100 dur 36 gap 36", "36 rest gap 60".
std::string Describe(const TMmlTrack& track, const TMmlEvent& event) {
  // Value holds a note-on's duration and a tempo event's tempo. A pitch bend prints Data2 before
  // Data1, so the centre reads "bend 64 0" and the top "bend 127 127". The bytes of meta and
  // system-exclusive events come from track.Bytes.
  std::string text = std::to_string(event.Time) + " ";
  const std::string data1 = std::to_string(event.Data1);
  const std::string data2 = std::to_string(event.Data2);
  switch (event.Kind) {
    case TMmlKind::Dummy:
      text += "marker";
      break;
    case TMmlKind::NoteOn:
      text += "on " + data1 + " " + data2 + " dur " + std::to_string(event.Value);
      break;
    case TMmlKind::NoteOff:
      text += "rest";
      break;
    case TMmlKind::KeyPressure:
      text += "keypressure";
      break;
    case TMmlKind::ControlChange:
      text += "cc " + data1 + " " + data2;
      break;
    case TMmlKind::CCMod:
      text += "mod " + data2;
      break;
    case TMmlKind::CCVol:
      text += "vol " + data2;
      break;
    case TMmlKind::CCPan:
      text += "pan " + data2;
      break;
    case TMmlKind::CCExp:
      text += "exp " + data2;
      break;
    case TMmlKind::ProgramChange:
      text += "program " + data1;
      break;
    case TMmlKind::ChannelPressure:
      text += "pressure";
      break;
    case TMmlKind::PitchBend:
      text += "bend " + data2 + " " + data1;
      break;
    case TMmlKind::Meta:
      text += "meta " + data1 + " '" + std::string(track.Bytes(event)) + "'";
      break;
    case TMmlKind::Exclucive:
      text += "sysex " + std::to_string(track.Bytes(event).size()) + " bytes";
      break;
    case TMmlKind::Tempo:
      text += "tempo " + std::to_string(event.Value);
      break;
  }
  return text + " gap " + std::to_string(event.Gap);
}

// One description per event, in the order the import passes left the list.
std::vector<std::string> Lines(const TMmlTrack& track) {
  std::vector<std::string> lines;
  for (const TMmlEvent& event : track.Events) lines.push_back(Describe(track, event));
  return lines;
}

/// A converter without controller names that has imported `file`.
struct TImported {
  // An empty path and no controller names; the file comes through ImportBytes.
  TSmf2Mml Converter{std::filesystem::path()};
  // WriteBend is set before importing because bends are kept or dropped while the file is read, as
  // PitchBendsAreKeptOnlyWhenAsked shows.
  explicit TImported(const std::string& file, bool writeBend = false) {
    Converter.WriteBend = writeBend;
    Converter.ImportBytes(file);
  }
  // index is the 0-based channel, so Channel(0) is MIDI channel 1.
  [[nodiscard]] std::vector<std::string> Channel(int index) const { return Lines(Converter.Tracks[index]); }
};

// Each channel list opens and closes with a marker, at 0 and at the song's end, and gap is the
// time to the next event. In the first case key 60 sounds from 0 to 36 (24 hex) and key 62 starts
// at 96, so the 60 silent ticks become a rest at 36 with a gap of 60. After a note ending at 30
// with 18 ticks to the end, 12 ticks go to a rest at 36 and the odd 6 stay in the note's gap of
// 36. 8 silent ticks are under a sixteenth, so they add no rest.
TEST(Smf2MmlImport, NotesGetDurationsGapsAndRests) {
  const struct {
    const char* Name;
    std::string File;
    std::vector<std::string> Events;  // channel 1 (index 0)
  } cases[] = {
      {"a rest fills the silence after a note in whole sixteenths",
       SmfOfHex(48, {"00 90 3C 64  24 80 3C 00  3C 90 3E 64  30 80 3E 00  00 FF 2F 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 36 gap 36", "36 rest gap 60", "96 on 62 100 dur 48 gap 48",
        "144 meta 47 '' gap 0", "144 marker gap 0"}},
      {"silence of 18 ticks: the odd 6 stay with the note",
       SmfOfHex(48, {"00 90 3C 64  1E 80 3C 00  12 FF 2F 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 30 gap 36", "36 rest gap 12", "48 meta 47 '' gap 0",
        "48 marker gap 0"}},
      {"silence below a sixteenth adds no rest",
       SmfOfHex(48, {"00 90 3C 64  28 80 3C 00  08 FF 2F 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 40 gap 48", "48 meta 47 '' gap 0", "48 marker gap 0"}},
      {"a second note-on of the key ends the first",
       SmfOfHex(48, {"00 90 3C 64  18 90 3C 50  18 80 3C 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 24 gap 24", "24 on 60 80 dur 24 gap 24", "48 marker gap 0"}},
      {"a note without note-off lasts to the end of the song",
       SmfOfHex(48, {"00 90 3C 64  60 FF 2F 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 96 gap 96", "96 meta 47 '' gap 0", "96 marker gap 0"}},
      {"running status and note-on with velocity 0",
       SmfOfHex(48, {"00 90 3C 64  30 3C 00  00 3E 64  30 3E 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 on 62 100 dur 48 gap 48", "96 marker gap 0"}},
      {"running status continues after a meta and a system-exclusive event",
       SmfOfHex(48, {"00 90 3C 64  30 3C 00  00 FF 01 00  00 3E 64  00 F0 03 7E 7F F7  30 3E 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 meta 1 '' gap 0", "48 on 62 100 dur 48 gap 0",
        "48 sysex 3 bytes gap 48", "96 marker gap 0"}},
      {"time base 480: tick 960 lands at 96",
       SmfOfHex(480, {"00 90 3C 64  87 40 80 3C 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 96 gap 96", "96 marker gap 0"}},
      {"time base 96: odd ticks are truncated",
       SmfOfHex(96, {"03 90 3C 64  61 80 3C 00"}),
       {"0 marker gap 1", "1 on 60 100 dur 49 gap 49", "50 marker gap 0"}},
      {"a note of one chunk ends at the next event of its key in another chunk",
       SmfOfHex(48, {"00 90 3C 64  60 80 3C 00", "30 90 3C 64  18 80 3C 00"}),
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 on 60 100 dur 24 gap 24", "72 rest gap 24",
        "96 marker gap 0"}},
      {"events of equal time keep the order of the chunks",
       SmfOfHex(48, {"00 B0 07 64  30 B0 0A 40", "30 C0 05  00 B0 0B 50  00 B0 01 10"}),
       {"0 marker gap 0", "0 vol 100 gap 48", "48 pan 64 gap 0", "48 program 5 gap 0", "48 exp 80 gap 0",
        "48 mod 16 gap 0", "48 marker gap 0"}},
      {"system-common and real-time statuses are markers",
       SmfOfHex(48, {"00 F2 01 02  00 F1 03  00 F3 04  00 F6  00 F8  00 F7 02 01 02  18 90 3C 64  18 80 3C 00"}),
       {"0 marker gap 0", "0 marker gap 0", "0 marker gap 0", "0 marker gap 0", "0 marker gap 0",
        "0 marker gap 0", "0 marker gap 24", "24 on 60 100 dur 24 gap 24", "48 marker gap 0"}},
  };
  // At division 480 the delta 87 40 is 960 ticks, and 960 × 48 / 480 = 96. At division 96 a start
  // of 3 ticks is 1.5, truncated to 1, and the note-off at 100 ticks lands at 50, a duration of
  // 49. The F2, F1, F3, F6, F8 and F7 events each become a marker. Every case must import with no
  // problem.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TImported imported(c.File);
    EXPECT_EQ(c.Events, imported.Channel(0));
    EXPECT_TRUE(imported.Converter.Problems.empty());
  }
}

TEST(Smf2MmlImport, ChannelsChooseTheListWhateverTheChunk) {
  // Format 1: a conductor chunk, then the melody on MIDI channel 3 beside tempo, text and SysEx.
  const TImported imported(SmfOfHex(48, {"00 FF 51 03 07 A1 20  00 FF 03 02 41 42",
                                    "00 92 40 7F  00 F0 03 7E 7F F7  30 82 40 00  00 FF 51 03 03 0D 40"}));
  // Channel 3 (index 2) holds only its note. The tempo, text and system-exclusive events have no
  // channel and land in the list of channel 1, in time order across both chunks.
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 64 127 dur 48 gap 48", "48 marker gap 0"}),
            imported.Channel(2));
  // Tempo 07 A1 20 is 500000 microseconds a quarter, 120; 03 0D 40 is 200000, which is 300.
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 tempo 120 gap 0", "0 meta 3 'AB' gap 0",
                                      "0 sysex 3 bytes gap 48", "48 tempo 300 gap 0", "48 marker gap 0"}),
            imported.Channel(0));
  // A channel without events holds its two markers.
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 48", "48 marker gap 0"}), imported.Channel(15));
}

TEST(Smf2MmlImport, PitchBendsAreKeptOnlyWhenAsked) {
  // E0 00 40 is the centre, 8192, at tick 0; E0 7F 7F is the top, 16383, at tick 48.
  const std::string file = SmfOfHex(48, {"00 E0 00 40  30 E0 7F 7F"});
  // Without WriteBend both bends are left out, but the end marker still sits at 48.
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 48", "48 marker gap 0"}), TImported(file).Channel(0));
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 bend 64 0 gap 48", "48 bend 127 127 gap 0",
                                      "48 marker gap 0"}),
            TImported(file, true).Channel(0));
}

// Each case must throw ESmf2Mml with Says in its message. Division E728 has its top bit set, which
// marks SMPTE timing. ImportBytes rejects it here, while with Exact set it reads the same
// division, as the last test shows.
TEST(Smf2MmlImport, FilesThatAreNoSmfAreRejected) {
  const struct {
    const char* Name;
    std::string File;
    const char* Says;
  } cases[] = {
      {"empty file", "", "does not begin with \"MThd\""},
      {"another format", "RIFF\x10\0\0\0RMIDdata", "does not begin with \"MThd\""},
      {"header cut short", Hex("4D 54 68 64 00 00 00 06 00 01"), "header is cut short"},
      {"time base 0", Header(1, 1, 0) + Chunk("MTrk", Hex("00 90 3C 64")), "time base of 0"},
      {"SMPTE time", Header(1, 1, 0xE728) + Chunk("MTrk", Hex("00 90 3C 64")), "SMPTE frames (division E728)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSmf2Mml converter{std::filesystem::path()};
    try {
      converter.ImportBytes(c.File);
      // ADD_FAILURE records the failure and lets the loop go on to the next case.
      ADD_FAILURE() << "no exception";
    } catch (const ESmf2Mml& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(c.Says)) << error.what();
    }
  }
}

// Each damaged file still gives the events read before the damage, with one problem reported. A
// delta starting 81 that never ends leaves the song at tick 0, so the note lasts 0. When two
// chunks share key 60, the note-on at 24 in chunk 2 ends chunk 1's note, and chunk 1's note-off at
// 48 ends the second one, leaving a rest up to 72. A text of 300 bytes keeps 255, but reading
// skips all 300, so the note after it is still found.
TEST(Smf2MmlImport, DamagedFilesGiveWhatCouldBeReadAndSayWhy) {
  // Key 60 at velocity 100 (64 hex) from tick 0 to 48 (30 hex).
  const std::string note = "00 90 3C 64  30 80 3C 00";  // key 60 from 0 to 48
  const std::string longText(300, 'a');
  const struct {
    const char* Name;
    std::string File;
    const char* Problem;  // part of the one problem reported; empty for none
    std::vector<std::string> Events;
  } cases[] = {
      {"file ends inside an event",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 90 3C 64  30 80 3C")),
       "ends inside track chunk 1",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"file ends inside a delta time",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 90 3C 64  81")),
       "ends inside track chunk 1",
       {"0 marker gap 0", "0 on 60 100 dur 0 gap 0", "0 marker gap 0"}},
      {"chunk longer than the file",
       Header(1, 1, 48) + "MTrk" + smf_bytes::BigEndian(100, 4) + Hex(note),
       "ends inside track chunk 1",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"fewer chunks than declared",
       Header(1, 3, 48) + Chunk("MTrk", Hex(note)),
       "declares 3 track chunks, the file holds only 1",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"fewer chunks than declared, those there sharing a channel's notes",
       Header(1, 3, 48) + Chunk("MTrk", Hex(note)) + Chunk("MTrk", Hex("18 90 3C 64  30 80 3C 00")),
       "declares 3 track chunks, the file holds only 2",
       {"0 marker gap 0", "0 on 60 100 dur 24 gap 24", "24 on 60 100 dur 24 gap 24", "48 rest gap 24",
        "72 marker gap 0"}},
      {"second chunk header cut",
       Header(1, 2, 48) + Chunk("MTrk", Hex(note)) + "MTr",
       "ends inside track chunk 2",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"a chunk of another kind is skipped and not counted",
       Header(1, 1, 48) + Chunk("XFIH", Hex("00 90 40 64")) + Chunk("MTrk", Hex(note)),
       "\"XFIH\" is no track chunk",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"meta text over 255 bytes is cut; reading stays in step",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 FF 01") + smf_bytes::VarLen(300) + longText + Hex(note)),
       "(300 bytes) at tick 0 of track chunk 1 is cut to 255 bytes",
       {"0 marker gap 0", "0 meta 1 '" + std::string(255, 'a') + "' gap 0", "0 on 60 100 dur 48 gap 48",
        "48 marker gap 0"}},
      {"system exclusive over 255 bytes is left out; reading stays in step",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 F0") + smf_bytes::VarLen(300) + std::string(299, '\x01') +
                                         "\xF7" + Hex(note)),
       "message of 300 bytes at tick 0 of track chunk 1 is left out",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"system exclusive of 251 bytes between F0 and F7 is kept",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 F0") + smf_bytes::VarLen(252) + std::string(251, '\x01') +
                                         "\xF7" + Hex(note)),
       "",
       {"0 marker gap 0", "0 sysex 252 bytes gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"system exclusive of 252 bytes between F0 and F7 is left out",
       Header(1, 1, 48) + Chunk("MTrk", Hex("00 F0") + smf_bytes::VarLen(253) + std::string(252, '\x01') +
                                         "\xF7" + Hex(note)),
       "message of 253 bytes",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"an empty system exclusive is left out",
       SmfOfHex(48, {"00 F0 01 F7  00 F0 00 " + note}),
       "",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"system exclusive holding a status byte is left out",
       SmfOfHex(48, {"00 F0 03 43 90 F7 " + note}),
       "at tick 0 of track chunk 1 holds a status byte",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"data byte before any status is read as a delta time",
       SmfOfHex(48, {"00 30 90 3C 64  30 80 3C 00"}),
       "",
       {"0 marker gap 48", "48 on 60 100 dur 48 gap 48", "96 marker gap 0"}},
      {"tempo of two bytes gives nothing",
       SmfOfHex(48, {"00 FF 51 02 07 A1 " + note}),
       "",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"tempo of four bytes uses three",
       SmfOfHex(48, {"00 FF 51 04 07 A1 20 00 " + note}),
       "",
       {"0 marker gap 0", "0 tempo 120 gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"tempo of 0 microseconds gives nothing",
       SmfOfHex(48, {"00 FF 51 03 00 00 00 " + note}),
       "",
       {"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
      {"end of track does not end the chunk",
       SmfOfHex(48, {"00 FF 2F 00 " + note}),
       "",
       {"0 marker gap 0", "0 meta 47 '' gap 0", "0 on 60 100 dur 48 gap 48", "48 marker gap 0"}},
  };
  // The length before a system-exclusive message counts its data and the F7, so lengths up to 252
  // are kept and 253 is left out. Empty messages vanish with no problem reported. In "00 30 90",
  // 30 comes before any status and is read as a delta of 48, which moves the note to 48. A tempo
  // needs at least three bytes and a value above 0; a fourth byte is ignored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TImported imported(c.File);
    EXPECT_EQ(c.Events, imported.Channel(0));
    const auto& problems = imported.Converter.Problems;
    // An empty Problem means no problem may be reported. The message after EXPECT_TRUE is built
    // only when it fails, that is when the list is not empty, so front() has an element then.
    if (*c.Problem == '\0') {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_EQ(1u, problems.size());
      EXPECT_NE(std::string::npos, problems.front().find(c.Problem)) << problems.front();
    }
  }
}

TEST(Smf2MmlImport, EventsPastTheLongestSongAreLeftOut) {
  TSmf2Mml converter{std::filesystem::path()};
  // MaxTime is counted in forty-eighths. Chunk 1's second note-on falls at 144, past 100, so it
  // and everything after it in the chunk are left out. Chunk 2's note of key 64 runs from 0 to 96
  // (60 hex), which sets the song's end, so chunk 1's note is followed by a rest of 48.
  converter.MaxTime = 100;
  // Chunk 1 reaches tick 144; chunk 2 stays within the limit and is read whole.
  converter.ImportBytes(
      SmfOfHex(48, {"00 90 3C 64  30 80 3C 00  60 90 3E 64  30 80 3E 00", "00 91 40 64  60 81 40 00"}));
  ASSERT_EQ(1u, converter.Problems.size());
  EXPECT_NE(std::string::npos, converter.Problems.front().find("track chunk 1 runs past tick 100"));
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 60 100 dur 48 gap 48", "48 rest gap 48",
                                      "96 marker gap 0"}),
            Lines(converter.Tracks[0]));
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 64 100 dur 96 gap 96", "96 marker gap 0"}),
            Lines(converter.Tracks[1]));

  // At 96 ticks a quarter, tick 201 is 100.5 in 48ths, taken for 100 and kept; tick 202 is past.
  TSmf2Mml halved{std::filesystem::path()};
  halved.MaxTime = 100;
  // The delta 81 49 is 201 ticks, so the note-off lands at 100 and the note lasts 100. The next
  // delta of 1 puts the second note-on at 202 ticks, 101 forty-eighths, so it is left out and
  // reported.
  halved.ImportBytes(SmfOfHex(96, {"00 90 3C 64  81 49 80 3C 00  01 90 3E 64"}));
  ASSERT_EQ(1u, halved.Problems.size());
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 60 100 dur 100 gap 100", "100 marker gap 0"}),
            Lines(halved.Tracks[0]));

  // Whatever MaxTime says, times stay below 2^31: a note on channel 2 across nine of the longest
  // delta times of channel 3 would otherwise last longer than its 32 bits hold.
  TSmf2Mml unlimited{std::filesystem::path()};
  unlimited.MaxTime = std::numeric_limits<int64_t>::max();
  std::string longest;
  // Each delta is followed by D2 00, channel pressure on channel 3. Nine deltas reach 2415919095
  // ticks, while eight reach 2147483640, the last time kept. The note-off on channel 2 at the
  // ninth is left out, so the note lasts to 2147483640.
  for (int i = 0; i < 9; ++i) longest += " FF FF FF 7F D2 00";  // 268435455 ticks each
  unlimited.ImportBytes(SmfOfHex(48, {"00 91 3C 64" + longest + " 00 81 3C 00"}));
  ASSERT_EQ(1u, unlimited.Problems.size());
  EXPECT_NE(std::string::npos, unlimited.Problems.front().find("track chunk 1 runs past tick 2147483647"));
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 60 100 dur 2147483640 gap 2147483640",
                                      "2147483640 marker gap 0"}),
            Lines(unlimited.Tracks[1]));
}

// The first file declares two chunks but holds one, which reports a problem. The second import
// clears that problem and the old tracks, as the empty list and the lone key 62 show. EndTime
// stays in file ticks (96 at division 96), while EndTime48 gives 48.
TEST(Smf2MmlImport, ImportingAgainStartsAfresh) {
  TSmf2Mml converter{std::filesystem::path()};
  converter.ImportBytes(Header(1, 2, 48) + Chunk("MTrk", Hex("00 90 3C 64  30 80 3C 00")));
  converter.ImportBytes(SmfOfHex(96, {"00 90 3E 64  60 80 3E 00"}));
  EXPECT_TRUE(converter.Problems.empty());
  EXPECT_EQ(96, converter.EndTime);
  EXPECT_EQ(48, converter.EndTime48());
  EXPECT_EQ((std::vector<std::string>{"0 marker gap 0", "0 on 62 100 dur 48 gap 48", "48 marker gap 0"}),
            Lines(converter.Tracks[0]));
}

TEST(Smf2MmlImport, ImportNamesTheFileItCannotRead) {
  TSmf2Mml converter{std::filesystem::path()};
  // The message quotes the path and adds "cannot be read".
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "pelorund-no-such-file.mid";
  try {
    converter.Import(missing);
    ADD_FAILURE() << "no exception";
  } catch (const ESmf2Mml& error) {
    EXPECT_EQ("\"" + missing.string() + "\" cannot be read", std::string(error.what()));
  }
}

// TTicksTo48 must match ticks × 48 / base for every division from 1 to 32767. last is the tick
// count that makes 2^31 forty-eighths, so at base 48 it is 2^31 itself. The step of max(1, base /
// 7) tries every tick for bases below 14, and about seven per quarter above. Each window covers
// three quarters plus two ticks, and ASSERT stops at the first mismatch.
TEST(Smf2MmlImport, TicksBecomeFortyEighthsAsByDivision) {
  // Every division, over three of its spans in steps of a seventh of it, each tick with the one
  // after it: near the start, further on, and near the latest time kept, 2^31 forty-eighths.
  for (int64_t base = 1; base <= 32767; ++base) {
    const smf2mmlU::TTicksTo48 to48(static_cast<int>(base));
    const int64_t last = (int64_t{1} << 31) * base / 48;
    for (const int64_t around : {int64_t{0}, base * 1000, last - base * 4}) {
      for (int64_t ticks = around; ticks < around + base * 3 + 2; ticks += std::max<int64_t>(1, base / 7)) {
        ASSERT_EQ(ticks * 48 / base, to48(ticks)) << ticks << " ticks at " << base;
        ASSERT_EQ((ticks + 1) * 48 / base, to48(ticks + 1)) << ticks + 1 << " ticks at " << base;
      }
    }
  }
}

// Get gives nullptr for -1 and for an index equal to the count, and Delete ignores both.
// SortByTime moves the Dummy at time 2 ahead of the NoteOff at 5, so deleting index 0 leaves the
// note-off in front.
TEST(Smf2MmlTrack, IndexesOutsideTheListAreHarmless) {
  TMmlTrack track;
  track.Add(TMmlKind::NoteOff, 5);
  track.Add(TMmlKind::Dummy, 2);
  EXPECT_EQ(nullptr, track.Get(-1));
  EXPECT_EQ(nullptr, track.Get(2));
  track.Delete(-1);
  track.Delete(2);
  ASSERT_EQ(2, track.Count());
  track.SortByTime();
  EXPECT_EQ(TMmlKind::Dummy, track.Get(0)->Kind);
  track.Delete(0);
  EXPECT_EQ(5, track.Get(0)->Time);
}

}  // namespace

namespace {

// With Exact set, each damaged event is left out with exactly one problem: a data byte of 90 hex
// after status B0, a system common F2, and a tempo in a file timed in SMPTE frames, which is
// imported rather than rejected. The file's own time base is kept, so the note of 96 ticks at
// division 96 compiles back at 0 and 96.
TEST(Smf2MmlExactImport, DamagedEventsAreLeftOutSaidAndTheTextCompiles) {
  const struct {
    const char* Name;
    std::string File;
    const char* Problem;
  } cases[] = {
      {"data byte of 80 or more", smf_bytes::SmfOfHex(96, {"00 B0 07 90  00 90 3C 64  60 80 3C 00"}),
       "status B0 at tick 0 of track chunk 1 holds a data byte of 80 or more"},
      {"system common status", smf_bytes::SmfOfHex(96, {"00 F2 01 02  00 90 3C 64  60 80 3C 00"}),
       "status F2 at tick 0"},
      {"tempo of a file timed in frames", Header(0, 1, 0xE728) + Chunk("MTrk", Hex("00 FF 51 03 07 A1 20  00 90 3C 64  60 80 3C 00")),
       "the tempo at tick 0 of track chunk 1 is left out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSmf2Mml converter{std::filesystem::path()};
    converter.Exact = true;
    converter.ImportBytes(c.File);
    ASSERT_EQ(1u, converter.Problems.size());
    EXPECT_NE(std::string::npos, converter.Problems[0].find(c.Problem)) << converter.Problems[0];
    TCompiler compiler;
    compiler.SetSource(MakeMml(converter));
    TFuncResult result;
    compiler.Run(result);
    EXPECT_TRUE(result.Ok) << result.Message;
    // The note after the damaged event is there, a quarter note at the file's own time base.
    std::vector<std::string> notes;
    for (size_t i = 0; i < compiler.Smf.Count(); ++i) {
      const SmfU::TSmfEvent& event = compiler.Smf.Event(i);
      // (Status & E0) == 80 keeps 80 to 9F, note-offs and note-ons, so 144 is the note-on 90 hex
      // and 128 the note-off 80 hex on channel 1.
      if ((event.Status & 0xE0) == 0x80) notes.push_back(std::to_string(event.Tick) + " " + std::to_string(event.Status));
    }
    // 25 frames of 40 ticks: a quarter note of one second holds 1000 ticks.
    EXPECT_EQ(c.File[12] == '\xE7' ? 1000 : 96, compiler.Smf.TimeBase);
    EXPECT_EQ((std::vector<std::string>{"0 144", "96 128"}), notes);
  }
}

}  // namespace
