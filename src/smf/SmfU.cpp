// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "smf/SmfU.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/FileUtils.h"
#include "common/Pages.h"
#include "common/StableSort.h"
#include "smf/SmfBytes.h"

namespace SmfU {

namespace {

constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr int64_t kMaxTempo = 0xFFFFFF;  // microseconds per quarter note in three bytes

// `value` as the variable-length quantity the file can hold: 0..kMaxDeltaTime.
uint32_t VarLenValue(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kMaxDeltaTime)); }

// A three-byte channel message; note and controller events, nearly all of a file.
uint8_t* PutThreeBytes(const TSmfEvent& event, uint8_t* at) {
  at[0] = event.Status;
  at[1] = event.Data1;
  at[2] = event.Data2;
  return at + 3;
}

// Delta from `last` (never negative) to `tick`, without overflow for any tick.
int64_t DeltaSince(int64_t last, int64_t tick) { return tick > last ? tick - last : 0; }

}  // namespace

void WriteVarLen(std::vector<uint8_t>& out, int64_t value) {
  pelorund::PutVarLen(out, VarLenValue(value));
}

int64_t TempoMicroseconds(int bpm) {
  // Slower than three bytes can say (below 4 bpm) becomes the slowest tempo they can.
  return std::min<int64_t>(60000000 / std::max(bpm, 1), kMaxTempo);
}

// --- the event list ---------------------------------------------------------------------------

int32_t TSmf::Store(std::span<const uint8_t> bytes, uint8_t closing) {
  const size_t length = bytes.size() + (closing != 0 ? 1 : 0);
  const size_t at = store_.size();
  // Places are 31 bits; no source the compiler accepts comes near (its files stop at 100 MB).
  if (length > INT32_MAX || at > static_cast<size_t>(INT32_MAX) - 4 - length)
    throw std::length_error("SMF event data beyond 2 GiB");
  const auto length32 = static_cast<uint32_t>(length);
  store_.resize(at + 4);
  std::memcpy(store_.data() + at, &length32, 4);
  store_.insert(store_.end(), bytes.begin(), bytes.end());
  if (closing != 0) store_.push_back(closing);
  sizeBound_ += length;
  return static_cast<int32_t>(at);
}

std::span<const uint8_t> TSmf::Data(const TSmfEvent& event) const {
  if (event.Kind != TEventKind::SysEx && event.Kind != TEventKind::Meta && event.Kind != TEventKind::Direct) return {};
  uint32_t length = 0;
  std::memcpy(&length, store_.data() + event.Value, 4);
  return {store_.data() + event.Value + 4, length};
}

void TSmf::AppendPreparing(TSmfEvent event, unsigned bytes) {
  preparedEnd_ = pelorund::PrepareForAppending(events_, 16);
  events_.push_back(event);
  Tally(event, bytes);
}

void TSmf::AddControlChange(int64_t tick, int channel, int controller, int value) {
  Append({tick, 0, ChannelStatus(kControlChange, channel), Low8(controller), Low8(value), TEventKind::ControlChange}, 7);
}

void TSmf::AddProgramChange(int64_t tick, int channel, int program) {
  Append({tick, 0, ChannelStatus(kProgramChange, channel), Low8(program), 0, TEventKind::ProgramChange});
}

void TSmf::AddPitchBend(int64_t tick, int channel, int value) {
  Append({tick, value, ChannelStatus(kPitchBend, channel), 0, 0, TEventKind::PitchBend}, 7);
}

void TSmf::AddTempo(int64_t tick, int bpm) {
  Append({tick, std::max(bpm, 1), kMeta, kMetaTempo, 0, TEventKind::Tempo});
  sizeBound_ += 3;
}

void TSmf::AddSysEx(int64_t tick, std::span<const uint8_t> body) {
  const int32_t at = Store(body, kSysExEnd);
  Append({tick, at, kSysEx, 0, 0, TEventKind::SysEx});
}

void TSmf::AddMeta(int64_t tick, uint8_t metaType, std::string_view text) {
  const int32_t at = Store({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  Append({tick, at, kMeta, metaType, 0, TEventKind::Meta});
}

void TSmf::AddDirect(int64_t tick, std::span<const uint8_t> bytes) {
  const int32_t at = Store(bytes);
  Append({tick, at, 0, 0, 0, TEventKind::Direct});
}

uint8_t* TSmf::PutEvent(const TSmfEvent& event, uint8_t* at) const {
  switch (event.Kind) {
    case TEventKind::NoteOn:
    case TEventKind::NoteOff:
    case TEventKind::ControlChange:
      return PutThreeBytes(event, at);
    case TEventKind::ProgramChange:
      at[0] = event.Status;
      at[1] = event.Data1;
      return at + 2;
    case TEventKind::PitchBend: {
      const int v = std::clamp(event.Value, 0, 16383);
      at[0] = event.Status;
      at[1] = static_cast<uint8_t>(v & 0x7F);
      at[2] = static_cast<uint8_t>((v >> 7) & 0x7F);
      return at + 3;
    }
    case TEventKind::Tempo: {
      const auto microseconds = static_cast<uint32_t>(TempoMicroseconds(event.Value));
      const uint8_t bytes[] = {kMeta, kMetaTempo, 3, static_cast<uint8_t>(microseconds >> 16),
                               static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)};
      std::memcpy(at, bytes, sizeof bytes);
      return at + sizeof bytes;
    }
    case TEventKind::Meta:
    case TEventKind::SysEx:
    case TEventKind::Direct: {
      const std::span<const uint8_t> data = Data(event);
      if (event.Kind == TEventKind::Meta) {
        *at++ = kMeta;
        *at++ = event.Data1;
      }
      if (event.Kind == TEventKind::SysEx) *at++ = kSysEx;
      if (event.Kind != TEventKind::Direct) at += pelorund::PutVarLenAt(at, VarLenValue(static_cast<int64_t>(data.size())));
      if (!data.empty()) std::memcpy(at, data.data(), data.size());
      return at + data.size();
    }
  }
  return at;
}

size_t TSmf::WriteEvent(const TSmfEvent& event, std::vector<uint8_t>& out) const {
  const size_t before = out.size();
  // Room for the largest head (status, meta type, a four-byte length) and the stored data.
  out.resize(before + 6 + Data(event).size());
  uint8_t* const end = PutEvent(event, out.data() + before);
  out.resize(static_cast<size_t>(end - out.data()));
  return out.size() - before;
}

void TSmf::Clear() {
  events_.clear();
  store_.clear();
  serials_ = 0;
  sizeBound_ = 0;
  latestTick_ = INT64_MIN;
  inOrder_ = true;
  EndTick = 0;
  NoteState = {};
}

void TSmf::SortByTick() {
  // Most songs add their events in time order; the list then is sorted already.
  if (inOrder_) return;
  // Stable: a note-off added before a note-on of the same tick must stay in front of it.
  pelorund::StableSortByKey(events_, [](const TSmfEvent& event) { return event.Tick; });
  inOrder_ = true;
}

size_t TSmf::RemoveOverlaps() {
  // Compacts in place: one pass, linear however many events go. Through plain pointers, since the
  // state bytes written in the loop could otherwise alias the vector's own.
  TSmfEvent* const events = events_.data();
  const size_t count = events_.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    const TSmfEvent& event = events[i];
    const bool on = event.Kind == TEventKind::NoteOn;
    // A key outside the table cannot overlap anything the table tracks.
    bool drop = false;
    if ((on || event.Kind == TEventKind::NoteOff) && event.Data1 < 128) {
      uint8_t& state = NoteState[event.Status & 0x0F][event.Data1];
      if (!on) {
        // The off that closes a swallowed note-on goes with it.
        drop = state == 2;
        state = drop ? 1 : 0;
      } else if (state == 1) {
        state = 2;
        drop = true;
      } else if (state == 0) {
        state = 1;
      }
    }
    if (drop) continue;
    if (kept != i) events[kept] = event;
    ++kept;
  }
  events_.resize(kept);
  return count - kept;
}

uint64_t TSmf::WriteTrack(TSmfSink& sink) const {
  // The bytes gather in a buffer that stays in the cache and go to the sink a few kilobytes at a
  // time.
  std::array<uint8_t, 4096> chunk;  // written before it is read: left uninitialised
  uint8_t* at = chunk.data();
  uint8_t* const full = chunk.data() + chunk.size() - 10;  // no room for a delta time and a head
  uint64_t written = 0;
  auto flush = [&] {
    sink.Write(std::span<const uint8_t>(chunk.data(), at));
    written += static_cast<uint64_t>(at - chunk.data());
    at = chunk.data();
  };
  int64_t last = 0;
  std::vector<uint8_t> stored;
  for (const TSmfEvent& event : events_) {
    if (at > full) flush();
    at += pelorund::PutVarLenAt(at, VarLenValue(DeltaSince(last, event.Tick)));
    last = std::max<int64_t>(0, event.Tick);
    // Nearly all of a file: a three-byte channel message, written here without the call.
    if (event.Kind <= TEventKind::ControlChange) {
      at = PutThreeBytes(event, at);
      continue;
    }
    if (Data(event).empty()) {
      at = PutEvent(event, at);
      continue;
    }
    // Stored data may be of any length: the event goes to the sink by itself.
    flush();
    stored.clear();
    written += WriteEvent(event, stored);
    sink.Write(stored);
  }
  if (at > full) flush();
  at += pelorund::PutVarLenAt(at, VarLenValue(DeltaSince(last, EndTick)));
  *at++ = kMeta;
  *at++ = kMetaEndOfTrack;
  *at++ = 0;
  flush();
  return written;
}

uint64_t TSmf::SaveTo(TSmfSink& sink) {
  SortByTick();
  if (events_.empty()) return 0;
  NoteState = {};

  // Header: format 0, one track, the division; then the track chunk with its length patched last.
  const auto division = static_cast<uint16_t>(TimeBase & 0xFFFF);
  const uint8_t head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, static_cast<uint8_t>(division >> 8),
                          static_cast<uint8_t>(division & 0xFF), 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  constexpr size_t kTrackStart = sizeof(head);
  sink.Write(head);

  // The second run continues from the states the first left behind. When the first dropped
  // nothing and left every key silent, the second would start where the first did, on the same
  // list: it would drop nothing either, so it is spared.
  const size_t dropped = RemoveOverlaps();
  const bool allSilent = std::all_of(NoteState.begin(), NoteState.end(), [](const auto& keys) {
    return std::all_of(keys.begin(), keys.end(), [](uint8_t state) { return state == 0; });
  });
  if (dropped > 0 || !allSilent) RemoveOverlaps();
  const uint64_t length = WriteTrack(sink);
  std::vector<uint8_t> lengthBytes;
  pelorund::PutBigEndian(lengthBytes, length, 4);
  sink.Patch(kTrackStart - 4, lengthBytes);
  return kTrackStart + length;
}

namespace {

/// The file in memory, its pages mapped ahead of the writes.
class TBytesSink final : public TSmfSink {
 public:
  explicit TBytesSink(size_t bound) { bytes_.reserve(bound); }
  void Write(std::span<const uint8_t> bytes) override {
    if (bytes_.size() + bytes.size() > prepared_) prepared_ = pelorund::PrefaultNext(bytes_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void Patch(uint64_t offset, std::span<const uint8_t> bytes) override {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
  size_t prepared_ = 0;  // bytes_ is mapped up to here
};

/// A file written as it is made, 64 KiB at a time: a write for each of the track's small pieces
/// would cost more than making them.
class TFileSink final : public TSmfSink {
 public:
  explicit TFileSink(pelorund::TReplacingFile& file) : file_(file) {
    pending_.reserve(kPiece);
    pelorund::PrefaultNext(pending_);
  }
  void Write(std::span<const uint8_t> bytes) override {
    if (pending_.size() + bytes.size() > kPiece) Flush();
    if (bytes.size() >= kPiece) {
      file_.Write(AsChars(bytes));
    } else {
      pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    }
  }
  void Patch(uint64_t offset, std::span<const uint8_t> bytes) override {
    Flush();
    file_.WriteAt(offset, AsChars(bytes));
  }
  void Flush() {
    file_.Write(AsChars(pending_));
    pending_.clear();
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  static std::string_view AsChars(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  pelorund::TReplacingFile& file_;
  std::vector<uint8_t> pending_;
};

}  // namespace

std::vector<uint8_t> TSmf::SaveToBytes() {
  // The bound holds the header and every event; the end of the track takes at most 7 bytes more
  // (a four-byte delta time and FF 2F 00).
  TBytesSink sink(SizeBound() + 7);
  SaveTo(sink);
  return sink.Take();
}

uint64_t TSmf::SaveTo(pelorund::TReplacingFile& file) {
  if (!file.Seekable()) {
    const std::vector<uint8_t> bytes = SaveToBytes();
    file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return bytes.size();
  }
  TFileSink sink(file);
  const uint64_t size = SaveTo(sink);
  sink.Flush();
  return size;
}

void TSmf::SaveToStream(std::ostream& out) {
  const std::vector<uint8_t> bytes = SaveToBytes();
  if (bytes.empty()) return;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool TSmf::SaveToFile(const std::filesystem::path& fileName) {
  if (events_.empty()) return false;
  pelorund::TReplacingFile file(fileName, pelorund::TFileKind::Generated);
  SaveTo(file);
  file.Commit();
  return true;
}

}  // namespace SmfU
