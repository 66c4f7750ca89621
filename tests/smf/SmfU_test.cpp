// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "smf/SmfU.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using SmfU::TSmf;
using SmfU::TSmfEvent;

std::string Hex(const Bytes& bytes) {
  // Bytes are printed two hex digits each, sixteen to a line, so long images stay readable in a
  // failure message.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += i % 16 == 0 ? '\n' : ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// On a mismatch prints both images, so the differing byte can be found by eye.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\nexpected (" << expected.size() << " bytes):\n"
                                       << Hex(expected) << "\nactual (" << actual.size()
                                       << " bytes):\n"
                                       << Hex(actual);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  // The parts are appended in order. An empty part adds nothing.
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A whole format-0 file around `body`, the track's events including the end of track.
Bytes SmfImage(int timeBase, const Bytes& body) {
  // Builds a format-0 header with one track and a big-endian division, then MTrk with the body's
  // length in four big-endian bytes. The body must already hold its end of track.
  const auto size = static_cast<uint32_t>(body.size());
  return Concat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1},
                 {static_cast<uint8_t>(timeBase >> 8), static_cast<uint8_t>(timeBase & 0xFF)},
                 {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24),
                  static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                  static_cast<uint8_t>(size)},
                 body});
}

// The file of the small example: a tempo, one note of a quarter.
const Bytes kExampleFile = {
    0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x30,
    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x13,
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
    0x00, 0x90, 0x3C, 0x64,
    0x30, 0x80, 0x3C, 0x00,
    0x00, 0xFF, 0x2F, 0x00};

void AddExample(TSmf& smf) {
  smf.TimeBase = 48;
  // A tempo of 120 is 500000 microseconds per quarter note, which is 07 A1 20 in the file.
  smf.AddTempo(0, 120);
  smf.AddNoteOn(0, 0, 60, 100);
  // At a time base of 48, the note-off at tick 48 is one quarter later, so its delta is 0x30.
  smf.AddNoteOff(48, 0, 60);
}

// --- variable-length quantities ----------------------------------------------------------------

TEST(SmfVarLen, WritesSevenBitGroupsMostSignificantFirst) {
  struct Case {
    int64_t value;
    Bytes expected;
  };
  // 200 is 1 × 128 + 72, giving 0x81 0x48. Values above 0x0FFFFFFF, up to INT64_MAX, are written
  // as the largest four-byte quantity, and negative values are written as 0.
  const Case cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {200, {0x81, 0x48}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000000, {0xFF, 0xFF, 0xFF, 0x7F}},
      {INT64_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
      {-1, {0x00}},
      {INT64_MIN, {0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Bytes out = {0xAA};  // appends, never replaces
    SmfU::WriteVarLen(out, c.value);
    EXPECT_TRUE(SameBytes(Concat({{0xAA}, c.expected}), out));
  }
}

// --- single events -----------------------------------------------------------------------------

TEST(SmfEvent, WritesItsBytesWithoutDeltaTime) {
  const Bytes text200(200, 'a');
  const Bytes body200(200, 0x11);
  struct Case {
    const char* name;
    std::function<void(TSmf&)> add;
    Bytes expected;
  };
  const Case cases[] = {
      {"note on", [](TSmf& s) { return s.AddNoteOn(0, 0, 60, 100); }, {0x90, 0x3C, 0x64}},
      {"note on, channel masked", [](TSmf& s) { return s.AddNoteOn(0, 17, 60, 100); },
       {0x91, 0x3C, 0x64}},
      {"note off has velocity 0", [](TSmf& s) { return s.AddNoteOff(0, 15, 61); },
       {0x8F, 0x3D, 0x00}},
      {"program change", [](TSmf& s) { return s.AddProgramChange(0, 3, 5); }, {0xC3, 0x05}},
      {"program keeps low 8 bits", [](TSmf& s) { return s.AddProgramChange(0, 0, 0x105); },
       {0xC0, 0x05}},
      {"control change", [](TSmf& s) { return s.AddControlChange(0, 2, 7, 100); },
       {0xB2, 0x07, 0x64}},
      {"pitch bend centre", [](TSmf& s) { return s.AddPitchBend(0, 0, 8192); },
       {0xE0, 0x00, 0x40}},
      {"pitch bend low byte first", [](TSmf& s) { return s.AddPitchBend(0, 1, 0x1234); },
       {0xE1, 0x34, 0x24}},
      {"pitch bend top", [](TSmf& s) { return s.AddPitchBend(0, 0, 16383); }, {0xE0, 0x7F, 0x7F}},
      {"pitch bend below 0", [](TSmf& s) { return s.AddPitchBend(0, 0, -1); }, {0xE0, 0x00, 0x00}},
      {"pitch bend above 16383", [](TSmf& s) { return s.AddPitchBend(0, 0, 16384); },
       {0xE0, 0x7F, 0x7F}},
      {"tempo 120", [](TSmf& s) { return s.AddTempo(0, 120); },
       {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
      {"tempo 240", [](TSmf& s) { return s.AddTempo(0, 240); },
       {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}},
      {"tempo 4 still fits", [](TSmf& s) { return s.AddTempo(0, 4); },
       {0xFF, 0x51, 0x03, 0xE4, 0xE1, 0xC0}},
      {"tempo 3 clamps", [](TSmf& s) { return s.AddTempo(0, 3); },
       {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
      {"tempo 1 clamps", [](TSmf& s) { return s.AddTempo(0, 1); },
       {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
      {"tempo 0 counts as 1", [](TSmf& s) { return s.AddTempo(0, 0); },
       {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
      {"tempo negative counts as 1", [](TSmf& s) { return s.AddTempo(0, -120); },
       {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
      {"sysex", [](TSmf& s) { return s.AddSysEx(0, Bytes{0x7E, 0x7F, 0x09, 0x01}); },
       {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {"sysex empty body", [](TSmf& s) { return s.AddSysEx(0, Bytes{}); }, {0xF0, 0x01, 0xF7}},
      {"sysex long body",
       [&](TSmf& s) { return s.AddSysEx(0, body200); },
       Concat({{0xF0, 0x81, 0x49}, body200, {0xF7}})},
      {"meta text", [](TSmf& s) { return s.AddMeta(0, 6, "Q00"); },
       {0xFF, 0x06, 0x03, 0x51, 0x30, 0x30}},
      {"meta empty text", [](TSmf& s) { return s.AddMeta(0, 1, ""); }, {0xFF, 0x01, 0x00}},
      {"meta long text",
       [&](TSmf& s) { return s.AddMeta(0, 1, std::string(text200.begin(), text200.end())); },
       Concat({{0xFF, 0x01, 0x81, 0x48}, text200})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSmf smf;
    c.add(smf);
    ASSERT_EQ(smf.Count(), 1u);
    Bytes out = {0xAA};  // appends, never replaces
    // WriteEvent writes no delta time and returns the number of bytes it appended.
    const size_t written = smf.WriteEvent(smf.Event(0), out);
    EXPECT_TRUE(SameBytes(Concat({{0xAA}, c.expected}), out));
    EXPECT_EQ(written, c.expected.size());
  }
}

TEST(SmfList, AddRaisesEndTickOnly) {
  TSmf smf;
  smf.AddNoteOn(30, 0, 60, 100);
  // EndTick follows the largest tick added. A smaller tick, or a negative one, leaves it
  // unchanged, and Clear resets it to 0.
  EXPECT_EQ(smf.EndTick, 30);
  smf.AddNoteOff(10, 0, 60);
  EXPECT_EQ(smf.EndTick, 30);
  smf.AddMeta(-5, 1, "x");
  EXPECT_EQ(smf.EndTick, 30);
  smf.Clear();
  EXPECT_EQ(smf.Count(), 0u);
  EXPECT_EQ(smf.EndTick, 0);
}

TEST(SmfList, SortKeepsTheOrderOfAdditionWithinATick) {
  TSmf smf;
  constexpr int kTicks = 8;
  // For each tick, byTick holds the serial numbers returned by AddNoteOn, in the order the notes
  // were added.
  std::vector<int32_t> byTick[kTicks];  // note-on serial numbers
  // Many events of few ticks, added with the ticks descending, so an unstable sort shows.
  for (int i = 0; i < 1000; ++i) {
    // The ticks cycle from 7 down to 0, so each later event sorts before the earlier ones.
    const int tick = kTicks - 1 - i % kTicks;
    // AddNoteOn returns the event's serial number, which later comes back as Event(i).Value.
    byTick[tick].push_back(smf.AddNoteOn(tick, 0, 60, i & 0x7F));
  }
  smf.SortByTick();
  std::vector<int32_t> expected;
  // The expected order is tick by tick, and within a tick the order in which the events were
  // added.
  for (const auto& events : byTick) expected.insert(expected.end(), events.begin(), events.end());
  ASSERT_EQ(smf.Count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(smf.Event(i).Value, expected[i]) << "at index " << i;
  }
}

TEST(SmfList, SortIsStableOverTheWholeRangeOfTicks) {
  // Ticks from far below zero to the largest delta time, repeated, in a scrambled order: the sort
  // must agree with a stable comparison sort whatever the spread of the ticks.
  const int64_t ticks[] = {SmfU::kMaxDeltaTime, -SmfU::kMaxDeltaTime, 0, 2047, 2048, 4194303, 4194304, -1, 1, 96};
  TSmf smf;
  // An event is known by its kind and value: a note-on's serial number, a meta event's place.
  std::vector<std::pair<int64_t, std::pair<SmfU::TEventKind, int32_t>>> added;
  // The generator starts from a fixed seed, so every run adds the same sequence of ticks. Its
  // upper bits choose the tick.
  uint32_t scramble = 12345;
  for (int i = 0; i < 3000; ++i) {
    scramble = scramble * 1103515245 + 12345;
    const int64_t tick = ticks[(scramble >> 16) % std::size(ticks)];
    if (i % 100 == 0) {
      // Every hundredth event is a meta event, so events of two kinds share the same ticks.
      smf.AddMeta(tick, 1, "text");
    } else {
      smf.AddNoteOn(tick, 0, 60, 1);
    }
    const TSmfEvent& event = smf.Event(smf.Count() - 1);
    // Each event is recorded in the order it was added, known by its kind and value.
    added.push_back({tick, {event.Kind, event.Value}});
  }
  // std::stable_sort keeps the order of addition within equal ticks, which gives the order the
  // list's own sort must match.
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  smf.SortByTick();
  ASSERT_EQ(smf.Count(), added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    const TSmfEvent& event = smf.Event(i);
    ASSERT_EQ(std::make_pair(event.Kind, event.Value), added[i].second) << "at index " << i;
  }
}

TEST(SmfList, AMovedListKeepsItsEvents) {
  TSmf smf;
  smf.AddMeta(0, 3, "name");
  smf.AddSysEx(0, Bytes{0x7E, 0x7F});
  smf.AddNoteOn(0, 0, 60, 100);
  TSmf moved(std::move(smf));
  ASSERT_EQ(moved.Count(), 3u);
  TSmf assigned;
  assigned.AddMeta(5, 1, "replaced");
  assigned = std::move(moved);
  ASSERT_EQ(assigned.Count(), 3u);
  // Data returns the meta event's text bytes, so this checks that event payloads survive both
  // moves.
  const std::span<const uint8_t> name = assigned.Data(assigned.Event(0));
  EXPECT_EQ(Bytes(name.begin(), name.end()), Bytes({'n', 'a', 'm', 'e'}));
  EXPECT_EQ(smf.Count(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from list is empty
  // A moved-from list can still be used: here it takes a new event.
  smf.AddNoteOn(0, 0, 61, 1);  // and usable
  EXPECT_EQ(smf.Count(), 1u);
}

TEST(SmfList, FirstOverlapRunKeepsOuterNoteOnsAndLaterNoteOffs) {
  TSmf smf;
  smf.AddNoteOn(0, 0, 60, 100);
  smf.AddNoteOn(10, 0, 60, 90);
  smf.AddNoteOn(20, 0, 60, 80);
  smf.AddNoteOff(30, 0, 60);
  smf.AddNoteOff(40, 0, 60);
  smf.AddNoteOff(50, 0, 60);
  smf.SortByTick();
  // A single call on the sorted list removes the second note-on, at tick 10, and the first
  // note-off, at tick 30.
  smf.RemoveOverlaps();
  std::vector<std::string> kept;
  for (size_t i = 0; i < smf.Count(); ++i)
    kept.push_back((smf.Event(i).Kind == SmfU::TEventKind::NoteOn ? "on " : "off ") + std::to_string(smf.Event(i).Tick));
  EXPECT_EQ(kept, (std::vector<std::string>{"on 0", "on 20", "off 40", "off 50"}));
}

TEST(SmfList, RemovesOverlapsAcrossALongList) {
  // Each group: a key struck twice, released twice. Half the events go, from all over the list.
  constexpr int kGroups = 50000;
  TSmf smf;
  for (int g = 0; g < kGroups; ++g) {
    smf.AddNoteOn(4 * g, 0, 60, 100);
    smf.AddNoteOn(4 * g + 1, 0, 60, 90);
    smf.AddNoteOff(4 * g + 2, 0, 60);
    smf.AddNoteOff(4 * g + 3, 0, 60);
  }
  // Saving also trims the list itself. After it, each group keeps only its first note-on and its
  // last note-off.
  const Bytes bytes = smf.SaveToBytes();
  // Half of the 4 × 50000 events remain.
  ASSERT_EQ(smf.Count(), 2u * kGroups);
  for (int g = 0; g < kGroups; ++g) {
    const TSmfEvent& on = smf.Event(2 * g);
    const TSmfEvent& off = smf.Event(2 * g + 1);
    ASSERT_EQ(on.Status, 0x90) << "group " << g;
    ASSERT_EQ(on.Tick, 4 * g) << "group " << g;
    ASSERT_EQ(off.Status, 0x80) << "group " << g;
    ASSERT_EQ(off.Tick, 4 * g + 3) << "group " << g;
  }
  // Header 14, track header 8; then per group 1+3 and 1+3 bytes; end of track 1+3.
  EXPECT_EQ(bytes.size(), 14u + 8u + 8u * kGroups + 4u);
}

// --- whole files --------------------------------------------------------------------------------

TEST(SmfFile, ExampleComesOutByteForByte) {
  TSmf smf;
  AddExample(smf);
  EXPECT_TRUE(SameBytes(kExampleFile, smf.SaveToBytes()));
}

TEST(SmfFile, StreamGetsTheFileAndNothingWhenEmpty) {
  TSmf smf;
  AddExample(smf);
  std::ostringstream out;
  smf.SaveToStream(out);
  const std::string text = out.str();
  EXPECT_TRUE(SameBytes(kExampleFile, Bytes(text.begin(), text.end())));

  TSmf empty;
  std::ostringstream nothing;
  empty.SaveToStream(nothing);
  // An empty list writes nothing at all, not even a header, to a stream or to bytes.
  EXPECT_TRUE(nothing.str().empty());
  EXPECT_TRUE(empty.SaveToBytes().empty());
}

TEST(SmfFile, TracksComeOutByteForByte) {
  struct Case {
    const char* name;
    int timeBase;
    std::function<void(TSmf&)> build;
    Bytes body;
  };
  const Case cases[] = {
      {"division big-endian", 480, [](TSmf& s) { s.AddControlChange(0, 0, 7, 100); },
       {0x00, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00}},
      {"first event late", 48, [](TSmf& s) { s.AddControlChange(100, 0, 7, 100); },
       {0x64, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00}},
      {"end of track beyond the last event", 48,
       [](TSmf& s) {
         s.AddControlChange(0, 0, 7, 100);
         s.EndTick = 200;
       },
       {0x00, 0xB0, 0x07, 0x64, 0x81, 0x48, 0xFF, 0x2F, 0x00}},
      {"end of track before the last event", 48,
       [](TSmf& s) {
         s.AddControlChange(50, 0, 7, 100);
         s.EndTick = 10;
       },
       {0x32, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00}},
      {"negative tick at time 0", 48,
       [](TSmf& s) {
         s.AddControlChange(10, 0, 7, 2);
         s.AddControlChange(-5, 0, 7, 1);
       },
       {0x00, 0xB0, 0x07, 0x01, 0x0A, 0xB0, 0x07, 0x02, 0x00, 0xFF, 0x2F, 0x00}},
      {"delta beyond four bytes", 48,
       [](TSmf& s) { s.AddControlChange(0x10000005, 0, 7, 1); },
       {0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 0x07, 0x01, 0x00, 0xFF, 0x2F, 0x00}},
      {"doubled note-on keeps the first on and the later off", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOn(0, 0, 60, 80);
         s.AddNoteOff(24, 0, 60);
         s.AddNoteOff(48, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"note-off then note-on at one tick both stay", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOff(48, 0, 60);
         s.AddNoteOn(48, 0, 60, 80);
         s.AddNoteOff(96, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00, 0x00, 0x90, 0x3C, 0x50, 0x30, 0x80, 0x3C,
        0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"note-on then note-off at one tick merge", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOn(48, 0, 60, 80);
         s.AddNoteOff(48, 0, 60);
         s.AddNoteOff(96, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"three overlapping notes leave the first on and the last off", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOn(10, 0, 60, 90);
         s.AddNoteOn(20, 0, 60, 80);
         s.AddNoteOff(30, 0, 60);
         s.AddNoteOff(40, 0, 60);
         s.AddNoteOff(50, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x32, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"same key on two channels is independent", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOn(0, 1, 60, 100);
         s.AddNoteOff(48, 0, 60);
         s.AddNoteOff(48, 1, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x00, 0x91, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00, 0x00, 0x81, 0x3C,
        0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"velocity 0 counts as a note-on", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOn(10, 0, 60, 0);
         s.AddNoteOff(20, 0, 60);
         s.AddNoteOff(30, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x1E, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"a note left sounding carries into the second run", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOff(10, 0, 60);
         s.AddNoteOn(20, 0, 60, 100);
       },
       {0x14, 0xFF, 0x2F, 0x00}},
      {"state left from an earlier run is cleared", 48,
       [](TSmf& s) {
         s.NoteState[0][60] = 1;
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOff(48, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x30, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"an event added before the list's latest, with EndTick moved back in between", 48,
       [](TSmf& s) {
         s.AddControlChange(50, 0, 7, 1);
         s.EndTick = 10;
         s.AddControlChange(20, 0, 7, 2);
       },
       {0x14, 0xB0, 0x07, 0x02, 0x1E, 0xB0, 0x07, 0x01, 0x00, 0xFF, 0x2F, 0x00}},
      {"notes added out of order overlap once sorted", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 60, 100);
         s.AddNoteOff(10, 0, 60);
         s.AddNoteOn(5, 0, 60, 100);  // struck again while the first still sounds
         s.AddNoteOff(15, 0, 60);
       },
       {0x00, 0x90, 0x3C, 0x64, 0x0F, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"a key above 127 is not tracked", 48,
       [](TSmf& s) {
         s.AddNoteOn(0, 0, 200, 100);  // would share a slot with channel 1, key 72
         s.AddNoteOn(0, 1, 72, 100);
         s.AddNoteOff(48, 1, 72);
       },
       {0x00, 0x90, 0xC8, 0x64, 0x00, 0x91, 0x48, 0x64, 0x30, 0x81, 0x48, 0x00, 0x00, 0xFF, 0x2F,
        0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSmf smf;
    smf.TimeBase = c.timeBase;
    c.build(smf);
    EXPECT_TRUE(SameBytes(SmfImage(c.timeBase, c.body), smf.SaveToBytes()));
  }
}

// Many times the writer's few kilobytes: channel messages at every tick, a tempo and a
// system-exclusive message of `body` in the middle, a pitch bend at the end. `bodyLength` is the
// message's length (the body and F7) as the file writes it. Returns the track's expected bytes.
Bytes AddLongTrack(TSmf& smf, int events, const Bytes& body, const Bytes& bodyLength) {
  // Each tick after the first adds a one-byte delta of 1. The tempo, the sysex and the final bend
  // come at a tick that already has an event, so each of them has delta 0.
  Bytes expected;
  for (int tick = 0; tick < events; ++tick) {
    smf.AddControlChange(tick, 0, 7, tick % 128);
    expected.insert(expected.end(), {static_cast<uint8_t>(tick == 0 ? 0 : 1), 0xB0, 0x07, static_cast<uint8_t>(tick % 128)});
    if (tick == events / 2) {
      smf.AddTempo(tick, 120);
      smf.AddSysEx(tick, body);
      expected.insert(expected.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xF0});
      expected.insert(expected.end(), bodyLength.begin(), bodyLength.end());
      expected.insert(expected.end(), body.begin(), body.end());
      expected.push_back(0xF7);
    }
  }
  smf.AddPitchBend(events - 1, 0, 8192);
  expected.insert(expected.end(), {0x00, 0xE0, 0x00, 0x40, 0x00, 0xFF, 0x2F, 0x00});
  return expected;
}

TEST(SmfFile, ALongTrackKeepsEveryByteWithLongDataAmongIt) {
  TSmf smf;
  // 5000 bytes plus F7 make 5001 = 39 × 128 + 9, which is written as A7 09.
  const Bytes expected = AddLongTrack(smf, 3000, Bytes(5000, 0x11), {0xA7, 0x09});  // 5,001 bytes
  EXPECT_TRUE(SameBytes(SmfImage(48, expected), smf.SaveToBytes()));
}

class SmfSaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test its own directory, which TearDown removes.
    dir_ = std::filesystem::temp_directory_path() /
           ("smfu_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // Removal errors are ignored, so a failed cleanup does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

TEST_F(SmfSaveFile, ReplacesTheFile) {
  const auto path = dir_ / "song.mid";
  // The old content is longer than the new file, so a match also shows that the file was
  // truncated.
  WriteAll(path, Bytes(100, 0x55));
  TSmf smf;
  AddExample(smf);
  EXPECT_TRUE(smf.SaveToFile(path));
  EXPECT_TRUE(SameBytes(kExampleFile, ReadAll(path)));
}

TEST_F(SmfSaveFile, ALongTrackIsWrittenAsItIsMadeByteForByte) {
  // The file goes out in pieces as it is made, with a message larger than a piece among them, and
  // the track's length last.
  TSmf smf;
  // 70001 = 4 × 16384 + 34 × 128 + 113, which is written as 84 A2 71.
  const Bytes expected = AddLongTrack(smf, 30000, Bytes(70000, 0x22), {0x84, 0xA2, 0x71});  // 70,001 bytes
  const auto path = dir_ / "long.mid";
  EXPECT_TRUE(smf.SaveToFile(path));
  EXPECT_TRUE(SameBytes(SmfImage(48, expected), ReadAll(path)));
}

TEST_F(SmfSaveFile, NoEventWritesNothing) {
  const auto existing = dir_ / "old.mid";
  const Bytes old = {'o', 'l', 'd', 0x00, 0xFF};
  WriteAll(existing, old);
  TSmf smf;
  // With no events, nothing is saved, even though EndTick is set. The call returns false.
  smf.EndTick = 96;
  EXPECT_FALSE(smf.SaveToFile(existing));
  // The existing file keeps its old bytes.
  EXPECT_TRUE(SameBytes(old, ReadAll(existing)));

  const auto missing = dir_ / "new.mid";
  EXPECT_FALSE(smf.SaveToFile(missing));
  // No file is created either.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SmfSaveFile, UnwritablePathThrows) {
  TSmf smf;
  AddExample(smf);
  // A path that cannot be opened throws std::runtime_error; it does not return false.
  EXPECT_THROW(smf.SaveToFile(dir_ / "no such folder" / "song.mid"), std::runtime_error);
}

}  // namespace
