// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelorund {
class TReplacingFile;
}

/// The compiler's event list and the writer of the Standard MIDI File (format 0, one track).
namespace SmfU {

/// Largest delta time (and so tick) that four bytes of a variable-length quantity hold.
inline constexpr int64_t kMaxDeltaTime = 0x0FFFFFFF;

/// Appends `value` as a variable-length quantity; values above kMaxDeltaTime are written as it.
void WriteVarLen(std::vector<uint8_t>& out, int64_t value);

/// What an event is; the writer and the readers of the list switch on it. The three-byte channel
/// messages come first, so that the writer tells them by one compare.
enum class TEventKind : uint8_t { NoteOn, NoteOff, ControlChange, ProgramChange, PitchBend, Tempo, Meta, SysEx, Direct };

/// One event of the list, a plain value of 16 bytes: the list keeps its events in one array and
/// sorts them in place. Bytes that do not fit (the data of system-exclusive and meta events, a
/// message written as its bytes stand) live in the list's store; TSmf::Data gives them.
struct TSmfEvent {
  int64_t Tick;
  /// Note-on: its serial number, the order in which it was added (what ties it to its command);
  /// pitch bend: the value, 8192 the centre, clamped to 14 bits only when written; tempo: beats per
  /// minute (at least 1); system exclusive, meta and direct: where its bytes are in the store.
  int32_t Value;
  /// Kind and channel for channel messages, F0 system exclusive, FF meta and tempo, 0 for a
  /// message written as its bytes stand (never taken for a note).
  uint8_t Status;
  /// Note, controller, program or meta type.
  uint8_t Data1;
  /// Velocity (0 for a note-off) or controller value.
  uint8_t Data2;
  TEventKind Kind;
};
static_assert(sizeof(TSmfEvent) == 16);

/// Microseconds per quarter note for `bpm` (taken as at least 1), at most 0xFFFFFF: what the
/// three bytes of a tempo event say.
int64_t TempoMicroseconds(int bpm);

/// Where a saved file's bytes go: in order, a few kilobytes at a time, and then the track's
/// length, which is known only at its end, over the bytes that held its place.
class TSmfSink {
 public:
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  /// Overwrites bytes already written, `offset` bytes from the start.
  virtual void Patch(uint64_t offset, std::span<const uint8_t> bytes) = 0;

 protected:
  ~TSmfSink() = default;
};

class TSmf {
 public:
  /// Ticks per quarter note, written as the header's division.
  int TimeBase = 48;
  /// The largest tick of any event added so far; the end-of-track event stands here.
  int64_t EndTick = 0;
  /// Per channel and key: 0 silent, 1 sounding, 2 sounding with one note-on swallowed.
  std::array<std::array<uint8_t, 128>, 16> NoteState{};

  // Each Add operation raises EndTick to the tick and appends its event. Channels are 0..15; data
  // bytes keep their low 8 bits (callers clamp them to 0..127).

  /// A note-on of `note` with `velocity`; returns its serial number (TSmfEvent::Value).
  int32_t AddNoteOn(int64_t tick, int channel, int note, int velocity) {
    const int32_t serial = serials_++;
    Append({tick, serial, ChannelStatus(0x90, channel), Low8(note), Low8(velocity), TEventKind::NoteOn}, 7);
    return serial;
  }
  /// A note-off of `note`, velocity 0.
  void AddNoteOff(int64_t tick, int channel, int note) {
    Append({tick, 0, ChannelStatus(0x80, channel), Low8(note), 0, TEventKind::NoteOff}, 7);
  }
  /// A control change.
  void AddControlChange(int64_t tick, int channel, int controller, int value);
  /// A program change carrying the low 8 bits of `program`.
  void AddProgramChange(int64_t tick, int channel, int program);
  /// A pitch bend; the value (8192 is the centre) is clamped to 14 bits only when written.
  void AddPitchBend(int64_t tick, int channel, int value);
  /// A tempo meta event for `bpm` beats per minute.
  void AddTempo(int64_t tick, int bpm);
  /// A system-exclusive message; `body` is what stands between 0xF0 and 0xF7.
  void AddSysEx(int64_t tick, std::span<const uint8_t> body);
  /// A meta event of `metaType` holding the bytes of `text`.
  void AddMeta(int64_t tick, uint8_t metaType, std::string_view text);
  /// A whole message written as its bytes stand (status byte first). Its Status is 0, so it is
  /// never taken for a note: RemoveOverlaps neither merges nor drops it.
  void AddDirect(int64_t tick, std::span<const uint8_t> bytes);

  /// Makes room for `events` events at once (a hint; the list grows past it as needed).
  void Reserve(size_t events) {
    events_.reserve(events);
    preparedEnd_ = events_.size();  // the list may have moved
  }
  /// Number of events in the list.
  [[nodiscard]] size_t Count() const { return events_.size(); }
  /// The event at `index` (0..Count()-1) in the list's current order.
  [[nodiscard]] const TSmfEvent& Event(size_t index) const { return events_[index]; }
  /// The stored bytes of a system-exclusive event (its body and the closing F7), a meta event (its
  /// data) or a direct one (the whole message); empty for any other event.
  [[nodiscard]] std::span<const uint8_t> Data(const TSmfEvent& event) const;
  /// Appends the event's bytes (never the delta time); returns how many were written.
  size_t WriteEvent(const TSmfEvent& event, std::vector<uint8_t>& out) const;
  /// At least the number of bytes the file would hold, counted as events are added.
  [[nodiscard]] uint64_t SizeBound() const { return sizeBound_ + 22; }  // and the two chunk headers
  /// Removes every event and resets EndTick and NoteState; TimeBase stays.
  void Clear();

  /// Stable sort by tick; events of one tick keep the order in which they were added.
  void SortByTick();
  /// One pass merging a key struck again while it sounds (see NoteState); returns how many events
  /// went.
  size_t RemoveOverlaps();

  /// Sorts, cleans overlaps twice and hands the whole file to `sink`; returns its size, 0 (and
  /// nothing handed over) when there is no event.
  uint64_t SaveTo(TSmfSink& sink);
  /// SaveTo into `file` as it is made, with no copy of the whole file in memory; a file that
  /// cannot go back (a pipe, a device) gets it in one piece.
  uint64_t SaveTo(pelorund::TReplacingFile& file);
  /// SaveTo, returning the whole file; empty when there is no event.
  std::vector<uint8_t> SaveToBytes();
  /// Writes the file's bytes to the stream (nothing when there is no event).
  void SaveToStream(std::ostream& out);
  /// Replaces the file atomically; writes nothing, and returns false, when there is no event.
  /// Throws std::runtime_error naming the file when it cannot be written.
  bool SaveToFile(const std::filesystem::path& fileName);

 private:
  /// Hands the track's events (delta times and all) and its end to `sink`; returns their size.
  uint64_t WriteTrack(TSmfSink& sink) const;
  /// Writes the event's bytes (never the delta time) at `at`, which has room for them; returns
  /// their end.
  uint8_t* PutEvent(const TSmfEvent& event, uint8_t* at) const;
  /// `bytes`: at most what the event takes in the file, its delta time (up to 4 bytes) included,
  /// besides any stored data: 7 for a three-byte channel message, 10 for any other head (a status
  /// and meta type, a length).
  void Append(TSmfEvent event, unsigned bytes = 10) {
    // Growing the list and mapping its next pages are rare and kept out of line, so that adding a
    // note stays a few instructions where it is called. The capacity test also tells the compiler
    // that push_back cannot grow the list here, which leaves out its growth path.
    if (events_.size() == events_.capacity() || events_.size() == preparedEnd_) [[unlikely]]
      return AppendPreparing(event, bytes);
    events_.push_back(event);
    Tally(event, bytes);
  }
  void AppendPreparing(TSmfEvent event, unsigned bytes);
  /// Keeps EndTick, the size bound and the order of the list up to date with an added event.
  void Tally(const TSmfEvent& event, unsigned bytes) {
    inOrder_ = inOrder_ && event.Tick >= latestTick_;
    latestTick_ = std::max(latestTick_, event.Tick);
    EndTick = std::max(EndTick, event.Tick);
    sizeBound_ += bytes;
  }
  static uint8_t ChannelStatus(uint8_t kind, int channel) { return static_cast<uint8_t>(kind | (channel & 0x0F)); }
  // Data bytes keep the low 8 bits; the callers have already clamped them to 0..127.
  static uint8_t Low8(int value) { return static_cast<uint8_t>(value & 0xFF); }
  /// Keeps `bytes` (and `closing` after them, when it is not 0) in the store; returns where.
  int32_t Store(std::span<const uint8_t> bytes, uint8_t closing = 0);

  std::vector<TSmfEvent> events_;
  size_t preparedEnd_ = 0;  // the events below it have their pages mapped
  std::vector<uint8_t> store_;  // each entry: its length in 4 bytes, then its bytes
  int32_t serials_ = 0;         // note-ons added since Clear
  uint64_t sizeBound_ = 0;
  // Whether every event was added at or after the ticks before it, the latest of which is kept
  // here (EndTick is the callers' to move): then the list needs no sort.
  int64_t latestTick_ = INT64_MIN;
  bool inOrder_ = true;
};

}  // namespace SmfU
