// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The playback reader: framing of events (running status of channel events only),
// ports, the first tempo, merge order, and files that are short, broken or odd.
#include "playback/smf_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PlaybackTestSupport.h"
#include "import/smf2mmlU.h"

namespace {

using namespace smf_unit;
using namespace playback_test;

/// "tick port kind data": "0 p0 90 3C 64", "0 p0 meta 03 []", "0 p0 sysex [7E 7F F7]".
std::string Describe(const TSmfEvent& event) {
  // The port number is shown for every kind of event, so a test can tell which port an event was
  // read on.
  std::string text = std::to_string(event.Time) + " p" + std::to_string(event.Port) + " ";
  // Each dynamic_cast tests for one event class, and the first class that matches decides the
  // text. An event of none of these classes is shown as "?", so an unrecognised event still makes
  // a line that no expectation matches.
  if (auto* meta = dynamic_cast<const TSmfMeta*>(&event))
    return text + "meta " + Hex({meta->MetaType}) + " [" + Hex(meta->Data) + "]";
  if (auto* sysex = dynamic_cast<const TSmfSysEx*>(&event))
    return text + Hex({sysex->Status}) + " [" + Hex(sysex->Data) + "]";
  // A bend shows its status and the 14-bit Value, not its two data bytes. For example, "E1 00 40"
  // reads as 0x40 << 7 | 0x00 = 8192.
  if (auto* bend = dynamic_cast<const TSmfPitchBend*>(&event))
    return text + Hex({bend->Status}) + " bend " + std::to_string(bend->Value);
  if (auto* two = dynamic_cast<const TSmfNoteOn*>(&event))
    return text + Hex({two->Status, two->Data1, two->Data2});
  if (auto* two = dynamic_cast<const TSmfNoteOff*>(&event))
    return text + Hex({two->Status, two->Data1, two->Data2});
  if (auto* two = dynamic_cast<const TSmfControlChange*>(&event))
    return text + Hex({two->Status, two->Data1, two->Data2});
  if (auto* two = dynamic_cast<const TSmfKeyPressure*>(&event))
    return text + Hex({two->Status, two->Data1, two->Data2});
  if (auto* one = dynamic_cast<const TSmfProgramChange*>(&event))
    return text + Hex({one->Status, one->Data1});
  if (auto* one = dynamic_cast<const TSmfChannelPressure*>(&event))
    return text + Hex({one->Status, one->Data1});
  return text + "?";
}

// Gives one line per event, in index order, so a test can compare a whole track with a single
// vector equality.
std::vector<std::string> Describe(const TSmfTrack& track) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < track.Count(); ++i) lines.push_back(Describe(track.Event(i)));
  return lines;
}

class SmfRead : public ::testing::Test {
 protected:
  // Parses the bytes into the player's song. A file it refuses comes back as an ESmfReadSMF
  // exception, which LoadError turns into text.
  void Load(const std::string& bytes) { player_.Song.LoadFromStream(Bytes(bytes)); }
  /// The ESmfReadSMF message of a load, as UTF-8; "" when it loaded.
  std::string LoadError(const std::string& bytes) {
    // Only ESmfReadSMF is caught here. Any other exception leaves the test and fails it.
    try {
      Load(bytes);
    } catch (const ESmfReadSMF& error) {
      // The message is converted from CP932 to UTF-8, so it can be compared with the UTF-8
      // literals in the test tables.
      return pelorund::Cp932ToUtf8(error.what());
    }
    return "";
  }

  // player_ is declared before song_, so it is built first, and the reference in song_ binds to a
  // Song that already exists.
  TSmfCustomPlayer player_{RecordingFactory(std::make_shared<TMidiRecording>())};
  TSmfSong& song_ = player_.Song;
};

TEST_F(SmfRead, HeaderAndTrackFailuresCarryTheirMessages) {
  // This is the smallest track: delta 0, then the end-of-track meta event FF 2F 00.
  const std::string track = Track(B("\x00\xFF\x2F\x00"));
  struct {
    const char* name;
    std::string bytes;
    const char* message;
    size_t tracksLeft;
  } cases[] = {
      {"13 bytes", B("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00"), "SMFヘッダの読み出しに失敗しました。", 0},
      {"empty", "", "SMFヘッダの読み出しに失敗しました。", 0},
      {"RIFF", "RIFF" + Header(0, 1, 48).substr(4) + track, "MIDIファイルではありません。", 0},
      {"lower case", "mthd" + Header(0, 1, 48).substr(4) + track, "MIDIファイルではありません。", 0},
      {"time base 0", Header(0, 1, 0) + track, "declares a time base of 0 ticks per quarter note", 0},
      {"SMPTE frames", Header(0, 1, 0xE728) + track,
       "counts time in SMPTE frames (division E728), not in ticks per quarter note", 0},
  };
  // The fixture's song is loaded once per case without being reset. The count checked at the end
  // of each case is therefore what that failed load left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, LoadError(c.bytes));
    EXPECT_EQ(c.tracksLeft, song_.Count());  // what was read stays, unmerged
  }
}

TEST_F(SmfRead, ThePlayerAndTheImporterAgreeOnDamagedFiles) {
  // One rule per defect: a file either plays and imports, or both refuse it with one message.
  const std::string track = Track(B("\x00\x90\x3C\x64\x30\x80\x3C\x00\x00\xFF\x2F\x00"));
  struct {
    const char* name;
    std::string bytes;
    const char* message;  // "" when both read it
    size_t tracks;        // what the player read
  } cases[] = {
      {"not MThd", "RIFF" + Header(0, 1, 48).substr(4) + track, "", 0},
      {"time base 0", Header(0, 1, 0) + track, "declares a time base of 0 ticks per quarter note", 0},
      {"SMPTE frames", Header(0, 1, 0xE728) + track,
       "counts time in SMPTE frames (division E728), not in ticks per quarter note", 0},
      // Reading goes on at byte 14: two extra header bytes make a chunk of another kind, whose
      // length (read from the track's) carries both readers past the end.
      {"header length 8", Header(0, 1, 48, 8) + B("\x00\x00") + track, "", 0},
      {"a chunk of another kind", Header(1, 2, 48) + "XFIH" + BigEndian(0, 4) + track + track, "", 2},
      {"track header cut off", Header(0, 1, 48) + "MTr", "", 0},
      {"fewer tracks than declared", Header(1, 3, 48) + track, "", 1},
      {"a track cut off", Header(0, 1, 48) + track.substr(0, track.size() - 5), "", 1},
      {"a track longer than the file", Header(0, 1, 48) + "MTrk" + BigEndian(1000, 4) + track.substr(8), "", 1},
  };
  // The importer and the player each get the same bytes. The importer's message is collected from
  // ESmf2Mml, and the player's message from LoadError.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string imported;
    try {
      smf2mmlU::TSmf2Mml importer;
      importer.ImportBytes(c.bytes);
    } catch (const smf2mmlU::ESmf2Mml& error) {
      imported = error.what();
    }
    const std::string played = LoadError(c.bytes);
    // For this case the table's empty message is not an expectation. Only the fact that both
    // readers refuse the file is checked.
    if (std::string(c.name) == "not MThd") {
      EXPECT_FALSE(played.empty());  // each reader says it in its own words: no MIDI file
      EXPECT_FALSE(imported.empty());
      continue;
    }
    EXPECT_EQ(c.message, played);
    EXPECT_EQ(c.message, imported);
    // The track count is checked even when both readers accept the file. This shows how many
    // tracks the player kept from a damaged file.
    EXPECT_EQ(c.tracks, song_.Count());
  }
}

TEST_F(SmfRead, OnlyChannelStatusesRunOnAcrossMetaAndSystemExclusive) {
  // Data bytes after a note, after a meta event and after a system-exclusive event all continue
  // the note-on; a bend's running status takes over from there.
  Load(Smf(0, 48,
           {B("\x00\x90\x3C\x64"
              "\x10\x3E\x50"
              "\x00\xFF\x01\x00"
              "\x00\x40\x64"
              "\x00\xF0\x03\x7E\x7F\xF7"
              "\x00\x40\x00"
              "\x00\xE1\x00\x40"
              "\x08\x7F\x7F"
              "\x00\xFF\x2F\x00")}));
  ASSERT_EQ(1u, song_.Count());
  // Tracing the expected lines: "10 3E 50" is 16 ticks later and reuses status 90. The meta event
  // and the F0 message leave that status in force, so "40 64" and "40 00" are still note-ons. Then
  // E1 takes over: "00 40" gives 8192, and after 8 more ticks, at tick 24, "7F 7F" gives 16383.
  EXPECT_EQ((std::vector<std::string>{"0 p0 90 3C 64", "16 p0 90 3E 50", "16 p0 meta 01 []", "16 p0 90 40 64",
                                      "16 p0 F0 [7E 7F F7]", "16 p0 90 40 00", "16 p0 E1 bend 8192",
                                      "24 p0 E1 bend 16383", "24 p0 meta 2F []"}),
            Describe(song_.Track(0)));
  // Format and time base are the two values passed to Smf(0, 48, ...).
  EXPECT_EQ(0, song_.Format);
  EXPECT_EQ(48, song_.TimeBase);
}

TEST_F(SmfRead, ADataByteAfterOnlyAMetaEventEndsTheTrack) {
  // Here no channel status has been seen before the data bytes 3C 64, so they end the track. The
  // well-formed note-on that follows is not read either.
  Load(Smf(0, 48, {B("\x00\xFF\x03\x01\x41" "\x00\x3C\x64" "\x00\x90\x3C\x64")}));
  EXPECT_EQ((std::vector<std::string>{"0 p0 meta 03 [41]"}), Describe(song_.Track(0)));
}

TEST_F(SmfRead, PortEventsHoldForTheRestOfTheirOwnTrack) {
  Load(Smf(1, 96,
           {B("\x00\x90\x3C\x64"
              "\x00\xFF\x21\x01\x02"
              "\x00\x80\x3C\x00"
              "\x00\xFF\x21\x00"  // a port event without data changes nothing
              "\x00\xC0\x05"
              "\x00\xFF\x2F\x00"),
            B("\x00\x91\x40\x64\x00\xFF\x2F\x00")}));
  ASSERT_EQ(2u, song_.Count());
  // Everything after FF 21 01 02 in track 0 is tagged with port 2, including that meta event
  // itself. The empty FF 21 leaves port 2 in force.
  EXPECT_EQ((std::vector<std::string>{"0 p0 90 3C 64", "0 p2 meta 21 [02]", "0 p2 80 3C 00",
                                      "0 p2 meta 21 []", "0 p2 C0 05", "0 p0 meta 2F []"}),
            Describe(song_.Track(0)));
  // Track 1 starts again on port 0, because the port of track 0 does not carry over.
  EXPECT_EQ((std::vector<std::string>{"0 p0 91 40 64", "0 p0 meta 2F []"}), Describe(song_.Track(1)));
}

TEST_F(SmfRead, InitialTempoIsTheFirstUsableTempoInFileOrder) {
  // The delta is written as one byte, so it only holds for values below 128. Next comes FF 51 03,
  // then the microseconds per quarter note in three big-endian bytes.
  auto tempo = [](uint32_t delta, uint32_t microseconds) {
    return std::string(1, static_cast<char>(delta)) + B("\xFF\x51\x03") + BigEndian(microseconds, 3);
  };
  struct {
    const char* name;
    std::string bytes;
    // The expected value is beats per minute, 60,000,000 divided by the microseconds: 500000 gives
    // 120, 600000 gives 100 and 1000000 gives 60. A file with no tempo gives -1.
    int expected;
  } cases[] = {
      {"none", Smf(0, 48, {B("\x00\x90\x3C\x64")}), -1},
      {"500000", Smf(0, 48, {tempo(0, 500000)}), 120},
      {"600000", Smf(0, 48, {tempo(0, 600000)}), 100},
      {"earlier track wins over earlier time", Smf(1, 48, {tempo(100, 600000), tempo(0, 500000)}), 100},
      {"a value of 0 is no tempo", Smf(0, 48, {tempo(0, 0) + tempo(0, 500000)}), 120},
      {"two data bytes are no tempo", Smf(0, 48, {B("\x00\xFF\x51\x02\x07\xA1") + tempo(0, 1000000)}), 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 77 is a value that no case expects, so a load that failed to set the tempo would show up as
    // a mismatch.
    player_.InitialTempo = 77;  // reset by every load
    Load(c.bytes);
    EXPECT_EQ(c.expected, player_.InitialTempo);
  }
}

TEST_F(SmfRead, MergePutsEqualTicksInTrackOrder) {
  Load(Smf(1, 48,
           {B("\x00\x90\x3C\x64\x30\x80\x3C\x00\x00\xFF\x2F\x00"),
            B("\x00\x91\x40\x64\x30\x81\x40\x00\x00\x91\x43\x64\x00\xFF\x2F\x00"),
            B("\x30\x92\x30\x64\x00\xFF\x2F\x00")}));
  // Merging leaves a single track and sets the format to 0.
  song_.MergeTracks();
  ASSERT_EQ(1u, song_.Count());
  EXPECT_EQ(0, song_.Format);
  // At tick 48, all of track 0's events come before track 1's, and track 1's come before track
  // 2's. Each track's end-of-track event is kept where it falls, so three of them appear in the
  // merged list.
  EXPECT_EQ((std::vector<std::string>{"0 p0 90 3C 64", "0 p0 91 40 64", "48 p0 80 3C 00", "48 p0 meta 2F []",
                                      "48 p0 81 40 00", "48 p0 91 43 64", "48 p0 meta 2F []",
                                      "48 p0 92 30 64", "48 p0 meta 2F []"}),
            Describe(song_.Track(0)));
}

TEST_F(SmfRead, ChunkLengthRulesWhereTheNextTrackStarts) {
  // Track 0 has bytes after its end-of-track; track 1 has no end-of-track at all.
  Load(Header(1, 2, 48) + Track(B("\x00\x90\x3C\x64\x00\xFF\x2F\x00\x00\x90\x3E\x64")) +
       Track(B("\x00\x91\x40\x64")));
  ASSERT_EQ(2u, song_.Count());
  // Events after the end of track inside the chunk are not read, and the next track still starts
  // where the chunk length says.
  EXPECT_EQ((std::vector<std::string>{"0 p0 90 3C 64", "0 p0 meta 2F []"}), Describe(song_.Track(0)));
  // Reading track 1 stops at its chunk's end, and no end-of-track event is added for it.
  EXPECT_EQ((std::vector<std::string>{"0 p0 91 40 64"}), Describe(song_.Track(1)));
}

TEST_F(SmfRead, DamagedTrackDataEndsTheTrackWithoutReadingPastTheFile) {
  struct {
    const char* name;
    std::string events;
    std::vector<std::string> expected;
  } cases[] = {
      {"delta time cut off", B("\x00\x90\x3C\x64\x81"), {"0 p0 90 3C 64"}},
      {"note cut off", B("\x00\x90\x3C\x64\x00\x80\x3C"), {"0 p0 90 3C 64"}},
      // A length far beyond the file: only the bytes there are looked at, and the event is dropped.
      {"system exclusive cut off", B("\x00\x90\x3C\x64\x00\xF0\x8F\xFF\xFF\x7F\x01\x02"), {"0 p0 90 3C 64"}},
      {"meta cut off", B("\x00\xFF\x01\x05\x41"), {}},
      {"data before any status", B("\x00\x3C\x64\x00\x90\x3C\x64"), {}},
      {"system common status", B("\x00\x90\x3C\x64\x00\xF4\x00\x90\x3E\x64"), {"0 p0 90 3C 64"}},
      {"escape F7 keeps its bytes", B("\x00\xF7\x02\xF8\xFA"), {"0 p0 F7 [F8 FA]"}},
      {"long delta time wraps at 32 bits and saturates the tick",
       B("\x8F\xFF\xFF\xFF\x7F\x90\x3C\x64\x8F\xFF\xFF\xFF\x7F\x80\x3C\x00"),
       {"2147483647 p0 90 3C 64", "2147483647 p0 80 3C 00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chunk claims more than there is, as a cut-off file would.
    Load(Header(0, 1, 48) + "MTrk" + BigEndian(1000, 4) + c.events);
    ASSERT_EQ(1u, song_.Count());
    EXPECT_EQ(c.expected, Describe(song_.Track(0)));
  }
}

TEST_F(SmfRead, NoTracksMergesIntoAnEmptySong) {
  Load(Header(0, 0, 48));
  // With no tracks, the merge does not make an empty track: the count stays 0.
  song_.MergeTracks();
  EXPECT_EQ(0u, song_.Count());
}

TEST(SmfEvents, PlaySendsTheirMessagesOnTheirPort) {
  auto recording = std::make_shared<TMidiRecording>();
  TSmfCustomPlayer player(RecordingFactory(recording));
  // The port must open before playing, or no message would reach the recording.
  ASSERT_TRUE(player.MidiOut.Open(-1));
  player.Song.LoadFromStream(Bytes(Smf(0, 48,
                                       {B("\x00\xE2\x05\x40"
                                          "\x00\xC3\x07"
                                          "\x00\xF0\x02\x7F\xF7"
                                          "\x00\xFF\x01\x01\x41"
                                          "\x00\xF7\x02\xF8\xFA"
                                          "\x00\xFF\x21\x01\x01"
                                          "\x00\x90\x3C\x64")})));
  const TSmfTrack& track = player.Song.Track(0);
  // Each event is played in its stored order, and the recording keeps what was sent in that order.
  for (size_t i = 0; i < track.Count(); ++i) track.Event(i).Play();
  // The meta events send nothing; the note on port 1 finds that port closed.
  EXPECT_EQ((std::vector<std::string>{"E2 05 40", "C3 07", "F0 7F F7", "F8 FA"}),
            Lines(recording->Messages()));
}

TEST(SmfEvents, WriteToGivesBackTheFileForm) {
  // This song has no player, and it is only loaded and written.
  TSmfSong song(nullptr);
  const std::string events(
      "\x00\xE2\x05\x40\x00\xC3\x07\x00\xF0\x02\x7F\xF7\x00\xFF\x01\x01\x41\x00\x90\x3C\x64", 21);
  song.LoadFromStream(Bytes(Smf(0, 48, {events + B("\x00\xFF\x2F\x00")})));
  std::ostringstream out;
  int total = 0;
  const TSmfTrack& track = song.Track(0);
  for (size_t i = 0; i < track.Count(); ++i) {
    out.put('\0');  // the delta times, all 0 here
    total += track.Event(i).WriteTo(out);
  }
  // The end of track writes nothing.
  EXPECT_EQ(events + std::string(1, '\0'), out.str());
  // The total counts event bytes only, without deltas: 3 (E2 05 40) + 2 (C3 07) + 4 (F0 02 7F F7)
  // + 4 (FF 01 01 41) + 3 (90 3C 64) = 16.
  EXPECT_EQ(16, total);
}

TEST(SmfFile, MissingFileThrowsAndRealFilesLoad) {
  TSmfSong song(nullptr);
  // A file that cannot be opened throws std::runtime_error, not ESmfReadSMF.
  EXPECT_THROW(song.LoadFromFile("/nonexistent/song.mid"), std::runtime_error);
  const std::filesystem::path corpus =
      std::filesystem::path(SOURCE_DIR) / ".." / "shared" / "corpus" / "midi";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no MIDI corpus beside the repository";
  int loaded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().filename().string());
    try {
      song.LoadFromFile(entry.path());
    } catch (const ESmfReadSMF&) {
      continue;  // files of the corpus may be broken on purpose; they must only not crash
    }
    song.MergeTracks();
    ++loaded;
    const TSmfTrack& track = song.Track(0);
    // After merging, the single track's ticks must never go down from one event to the next.
    for (size_t i = 1; i < track.Count(); ++i) ASSERT_LE(track.Event(i - 1).Time, track.Event(i).Time);
  }
  // At least one file must load. A corpus in which every file is refused fails here.
  EXPECT_GT(loaded, 0);
}

}  // namespace
