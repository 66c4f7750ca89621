// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The imported text means what the file held: a song at 48 ticks per quarter note, imported with
// each option and compiled back in memory, sounds the same notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <span>
#include <vector>

#include "SmfTestBytes.h"
#include "common/SourceText.h"
#include "compiler/CompilerU.h"
#include "import/smf2mmlU.h"

namespace {

using namespace smf2mmlU;

// One sounded note as the tests compare it. operator< orders by channel, then start, key, end and
// velocity, so the expected and compiled lists sort into the same order before EXPECT_EQ compares
// them.
struct TNote {
  int Channel;
  int Key;
  int64_t Start;
  int64_t End;
  int Velocity;
  bool operator==(const TNote&) const = default;
  bool operator<(const TNote& o) const {
    return std::tie(Channel, Start, Key, End, Velocity) <
           std::tie(o.Channel, o.Start, o.Key, o.End, o.Velocity);
  }
};

// Prints a note in gtest failure messages, as in "ch0 key 60 0-40 vel 100".
std::ostream& operator<<(std::ostream& out, const TNote& n) {
  return out << "ch" << n.Channel << " key " << n.Key << " " << n.Start << "-" << n.End << " vel "
             << n.Velocity;
}

// Chords whose velocities differ, octave leaps, short and long gates, rests, a note held across
// others, and drums.
const std::vector<TNote> kSong = {
    {0, 60, 0, 40, 100},   {0, 64, 0, 40, 100},   {0, 67, 0, 40, 110},   {0, 84, 48, 60, 90},
    {0, 48, 96, 190, 127}, {0, 61, 200, 203, 64}, {0, 62, 400, 430, 80}, {0, 62, 430, 440, 81},
    {2, 72, 12, 500, 50},  {2, 36, 24, 30, 1},    {9, 36, 0, 10, 100},   {9, 38, 24, 30, 80},
    {9, 42, 24, 26, 60},   {15, 127, 0, 1, 127},
};

/// A format 0 file at 48 ticks per quarter note holding the notes.
std::string SongFile(const std::vector<TNote>& notes) {
  // The middle field is 0 for note-offs and 1 for note-ons, so at equal times the offs come first:
  // key 62 ending at 430 is switched off before the key 62 starting at 430 is switched on.
  std::vector<std::tuple<int64_t, int, std::string>> events;  // time, offs before ons, bytes
  for (const TNote& n : notes) {
    events.emplace_back(n.Start, 1, std::string{char(0x90 | n.Channel), char(n.Key), char(n.Velocity)});
    events.emplace_back(n.End, 0, std::string{char(0x80 | n.Channel), char(n.Key), 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::string body;
  int64_t last = 0;
  for (const auto& [time, order, bytes] : events) {
    // Each event carries its distance from the one before as a variable-length quantity; the sort
    // keeps the times rising, so the difference is never negative.
    body += smf_bytes::VarLen(static_cast<uint32_t>(time - last)) + bytes;
    last = time;
  }
  body += smf_bytes::Hex("00 FF 2F 00");
  // Format 0, one track chunk, 48 ticks per quarter note.
  return smf_bytes::Header(0, 1, 48) + smf_bytes::Chunk("MTrk", body);
}

/// The notes of the compiler's event list, note-ons paired with the next note-off of their key.
std::vector<TNote> CompiledNotes(const TCompiler& compiler) {
  std::vector<TNote> notes;
  // Maps (channel, key) to the index of the note that key last started. A second note-on of the
  // key replaces the entry, a note-off without an entry is skipped, and a note never switched off
  // keeps End -1.
  std::map<std::pair<int, int>, size_t> sounding;
  for (size_t i = 0; i < compiler.Smf.Count(); ++i) {
    const SmfU::TSmfEvent& event = compiler.Smf.Event(i);
    // The low four bits of the status are the channel.
    const int channel = event.Status & 0x0F;
    if (event.Kind == SmfU::TEventKind::NoteOn) {
      sounding[{channel, event.Data1}] = notes.size();
      notes.push_back({channel, event.Data1, event.Tick, -1, event.Data2});
    } else if (event.Kind == SmfU::TEventKind::NoteOff) {
      const auto it = sounding.find({channel, event.Data1});
      if (it == sounding.end()) continue;
      notes[it->second].End = event.Tick;
      sounding.erase(it);
    }
  }
  // Sorted with TNote::operator<, so the order of the compiler's event list does not matter.
  std::sort(notes.begin(), notes.end());
  return notes;
}

// Five option sets each import the same song; the compiled notes must equal kSong exactly,
// velocities and note ends included.
TEST(ImportRoundTrip, EveryOptionGivesBackTheNotes) {
  const struct {
    const char* Name;
    bool Bend, Mix, Direct, Reverse;
  } cases[] = {
      {"no option", false, false, false, false},     {"direct velocity", false, false, true, false},
      {"reverse octave", false, false, false, true}, {"mix volume and bends", true, true, false, false},
      {"all options", true, true, true, true},
  };
  std::vector<TNote> expected = kSong;
  std::sort(expected.begin(), expected.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty path: the song comes through ImportBytes, not from a file.
    TSmf2Mml converter{std::filesystem::path()};
    converter.WriteBend = c.Bend;
    converter.MixVolume = c.Mix;
    converter.DirectVelocity = c.Direct;
    converter.ReverseOctave = c.Reverse;
    converter.ImportBytes(SongFile(kSong));
    const std::string mml = MakeMml(converter);

    TCompiler compiler;
    // Now returns a fixed string, so the compiled output does not depend on the clock.
    compiler.Now = [] { return std::string("2026/01/02 03:04:05"); };
    compiler.SetSource(mml);
    TFuncResult result;
    compiler.Run(result);
    // ASSERT returns from the test body, so a failed compile also skips the option cases after it.
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_EQ(expected, CompiledNotes(compiler));
  }
}

// The message is F0, a length of 252, then 251 data bytes closed by F7. i % 128 keeps every data
// byte below 80 hex, so none reads as a status byte. With one byte more the importer leaves the
// message out, as smf2mmlU_test shows.
TEST(ImportRoundTrip, TheLongestSystemExclusiveCompilesBackWhole) {
  std::string data;
  for (int i = 0; i < 251; ++i) data += static_cast<char>(i % 128);
  TSmf2Mml converter{std::filesystem::path()};
  converter.ImportBytes(
      smf_bytes::Header(0, 1, 48) +
      smf_bytes::Chunk("MTrk", smf_bytes::Hex("00 F0") + smf_bytes::VarLen(252) + data + "\xF7"));
  // An empty problem list shows that the message was kept, not cut or left out.
  ASSERT_TRUE(converter.Problems.empty());

  TCompiler compiler;
  compiler.Now = [] { return std::string("2026/01/02 03:04:05"); };
  compiler.SetSource(MakeMml(converter));
  TFuncResult result;
  compiler.Run(result);
  ASSERT_TRUE(result.Ok) << result.Message;
  std::vector<uint8_t> written;
  for (size_t i = 0; i < compiler.Smf.Count(); ++i) {
    const SmfU::TSmfEvent& event = compiler.Smf.Event(i);
    // Inside the loop, data names the event's bytes and hides the outer string; the final check
    // uses the outer string.
    const std::span<const uint8_t> data = compiler.Smf.Data(event);
    // Only a message longer than 200 bytes is copied, which picks this one out from any shorter
    // system-exclusive events in the list.
    if (event.Kind == SmfU::TEventKind::SysEx && data.size() > 200) written.assign(data.begin(), data.end());
  }
  // The writer keeps the body and its closing F7.
  EXPECT_EQ(data + "\xF7", std::string(written.begin(), written.end()));
}

/// Compiles imported MML the way pelorund-cli reads a source file: its encoding told from its bytes.
TFuncResult CompileAsAFile(TCompiler& compiler, const std::string& mml) {
  // Load chooses the encoding from the bytes. When the text has no code page 932 form, Load fails
  // and BadPlace.Row becomes the result message, without compiling.
  pelorund::TSourceText text;
  TFuncResult result;
  if (!text.Load(mml)) {
    result.Ok = false;
    result.Message = "no code page 932 form at row " + std::to_string(text.BadPlace.Row);
    return result;
  }
  compiler.Now = [] { return std::string("2026/01/02 03:04:05"); };
  // The compiler is given the code page 932 form, not the imported bytes.
  compiler.SetSource(text.Cp932());
  compiler.Run(result);
  return result;
}

// Each text is imported as a meta event, turned into MML and compiled as a file would be; the last
// text event of the output must hold the expected bytes. Double quotes become single quotes inside
// the quoted MML string. Latin-1 bytes pass through as code page 932. Text with no code page 932
// form comes back as no text event at all.
TEST(ImportRoundTrip, MetaTextsOfAnyEncodingCompileBack) {
  const struct {
    const char* Name;
    std::string Text;      // the bytes of a text meta event
    std::string Compiled;  // the bytes of the text event compiled back; "" when none is written
  } cases[] = {
      {"ASCII", "Prelude", "Prelude"},
      {"code page 932 stays", "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b"},
      {"UTF-8 becomes code page 932", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xfa\x96\x7b"},
      {"UTF-8 half-width kana, whose code page 932 form is valid UTF-8",
       "\xEF\xBE\x83\xEF\xBD\xBD", "\xC3\xBD"},
      {"UTF-8 that code page 932 cannot hold becomes a comment", "R\xC3\xAAverie", ""},
      {"quotes", "THE \"LONE BONGO\"", "THE 'LONE BONGO'"},
      {"Latin-1 is taken for code page 932", "R\xEAverie", "R\xEAverie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSmf2Mml converter{std::filesystem::path()};
    // A type 1 meta event with the text's length and bytes, then key 60 at velocity 100 from tick
    // 0 to 48, then end of track.
    converter.ImportBytes(smf_bytes::Header(0, 1, 48) +
                          smf_bytes::Track(smf_bytes::Hex("00 FF 01") + smf_bytes::VarLen(static_cast<uint32_t>(c.Text.size())) +
                                           c.Text + smf_bytes::Hex("00 90 3C 64  30 80 3C 00  00 FF 2F 00")));
    TCompiler compiler;
    const TFuncResult result = CompileAsAFile(compiler, MakeMml(converter));
    ASSERT_TRUE(result.Ok) << result.Message;
    std::string compiled;
    for (size_t i = 0; i < compiler.Smf.Count(); ++i) {
      const SmfU::TSmfEvent& event = compiler.Smf.Event(i);
      const std::span<const uint8_t> data = compiler.Smf.Data(event);
      // Data1 1 is the text event type; a later one overwrites an earlier one.
      if (event.Kind == SmfU::TEventKind::Meta && event.Data1 == 1) compiled.assign(data.begin(), data.end());
    }
    EXPECT_EQ(c.Compiled, compiled);
  }
}

TEST(ImportRoundTrip, CorpusFilesCompileBackWithEveryCombinationOfOptions) {
  // The corpus is looked for beside the source directory. The test is skipped when the directory
  // is absent, but it fails when the directory holds no .mid or .kar file.
  const std::filesystem::path corpus = std::filesystem::path(SOURCE_DIR) / ".." / "shared" / "corpus" / "midi";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no MIDI corpus beside the repository";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(corpus))
    if (entry.path().extension() == ".mid" || entry.path().extension() == ".kar") files.push_back(entry.path());
  // Sorting gives the files a fixed order, which directory_iterator does not promise.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    // The four low bits of options switch the four options, so all 16 combinations run for each
    // file.
    for (int options = 0; options < 16; ++options) {
      SCOPED_TRACE(file.filename().string() + " options " + std::to_string(options));
      TSmf2Mml converter{std::filesystem::path()};
      converter.WriteBend = (options & 1) != 0;
      converter.MixVolume = (options & 2) != 0;
      converter.DirectVelocity = (options & 4) != 0;
      converter.ReverseOctave = (options & 8) != 0;
      try {
        converter.Import(file);
      } catch (const ESmf2Mml&) {
        // break leaves only this file's option loop, since no combination can read the file; the
        // next file is still tried.
        break;  // no SMF at all: nothing to compile back
      }
      TCompiler compiler;
      const TFuncResult result = CompileAsAFile(compiler, MakeMml(converter));
      // EXPECT rather than ASSERT, so one failing combination does not stop the others.
      EXPECT_TRUE(result.Ok) << result.Message;
    }
  }
}

}  // namespace
