// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "smf/SmfU.h"

#include <algorithm>
#include <array>
#include <new>
#include <type_traits>
#include <string_view>
#include <utility>

#include "common/FileUtils.h"
#include "common/StableSort.h"
#include "smf/SmfBytes.h"

namespace SmfU {

namespace {

constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kPitchBend = 0xE0;
constexpr uint8_t kSysEx = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;
constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr int64_t kMaxTempo = 0xFFFFFF;  // microseconds per quarter note in three bytes

uint8_t ChannelStatus(uint8_t kind, int channel) {
  return static_cast<uint8_t>(kind | (channel & 0x0F));
}

// Data bytes keep the low 8 bits; the callers have already clamped them to 0..127.
uint8_t Low8(int value) { return static_cast<uint8_t>(value & 0xFF); }

// Writes `length` as a VLQ followed by `data`; returns the bytes written.
size_t PutLengthAndData(std::vector<uint8_t>& out, const std::vector<uint8_t>& data) {
  const size_t before = out.size();
  WriteVarLen(out, static_cast<int64_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out.size() - before;
}

// The key a note event plays, or -1 when the event is none or its key lies outside the table
// (such a key cannot overlap anything the table tracks).
int TrackedNote(const TSmfEvent& event) {
  // Only TSmfNoteOn and TSmfNoteOff carry these statuses: their constructors alone make them.
  int note = -1;
  if ((event.Status & 0xF0) == kNoteOn) {
    note = static_cast<const TSmfNoteOn&>(event).Note;
  } else if ((event.Status & 0xF0) == kNoteOff) {
    note = static_cast<const TSmfNoteOff&>(event).Note;
  }
  return note < 128 ? note : -1;
}


// Delta from `last` (never negative) to `tick`, without overflow for any tick.
int64_t DeltaSince(int64_t last, int64_t tick) { return tick > last ? tick - last : 0; }

}  // namespace

void WriteVarLen(std::vector<uint8_t>& out, int64_t value) {
  pelorund::PutVarLen(out, static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kMaxDeltaTime)));
}

// --- events -----------------------------------------------------------------------------------

TSmfNoteOn::TSmfNoteOn(int64_t tick, int channel, int note, int velocity)
    : TSmfEvent(tick, ChannelStatus(kNoteOn, channel)),
      Note(Low8(note)),
      Velocity(Low8(velocity)) {}

size_t TSmfNoteOn::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), {Status, Note, Velocity});
  return 3;
}

TSmfNoteOff::TSmfNoteOff(int64_t tick, int channel, int note)
    : TSmfEvent(tick, ChannelStatus(kNoteOff, channel)), Note(Low8(note)) {}

size_t TSmfNoteOff::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), {Status, Note, uint8_t{0}});
  return 3;
}

TSmfProgramChange::TSmfProgramChange(int64_t tick, int channel, int program)
    : TSmfEvent(tick, ChannelStatus(kProgramChange, channel)), Program(Low8(program)) {}

size_t TSmfProgramChange::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), {Status, Program});
  return 2;
}

TSmfControlChange::TSmfControlChange(int64_t tick, int channel, int controller, int value)
    : TSmfEvent(tick, ChannelStatus(kControlChange, channel)),
      Controller(Low8(controller)),
      Value(Low8(value)) {}

size_t TSmfControlChange::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), {Status, Controller, Value});
  return 3;
}

TSmfPitchBend::TSmfPitchBend(int64_t tick, int channel, int value)
    : TSmfEvent(tick, ChannelStatus(kPitchBend, channel)), Value(value) {}

size_t TSmfPitchBend::WriteTo(std::vector<uint8_t>& out) const {
  const int v = std::clamp(Value, 0, 16383);
  out.insert(out.end(),
             {Status, static_cast<uint8_t>(v & 0x7F), static_cast<uint8_t>((v >> 7) & 0x7F)});
  return 3;
}

size_t TSmfDirect::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), Data.begin(), Data.end());
  return Data.size();
}

TSmfSysEx::TSmfSysEx(int64_t tick, std::vector<uint8_t> body) : TSmfDirect(tick, kSysEx) {
  Data = std::move(body);
  Data.push_back(kSysExEnd);
}

size_t TSmfSysEx::WriteTo(std::vector<uint8_t>& out) const {
  out.push_back(kSysEx);
  return 1 + PutLengthAndData(out, Data);
}

TSmfMeta::TSmfMeta(int64_t tick, uint8_t metaType, std::string_view data)
    : TSmfDirect(tick, kMeta), MetaType(metaType) {
  Data.assign(data.begin(), data.end());
}

size_t TSmfMeta::WriteTo(std::vector<uint8_t>& out) const {
  out.insert(out.end(), {kMeta, MetaType});
  return 2 + PutLengthAndData(out, Data);
}

TSmfTempo::TSmfTempo(int64_t tick, int bpm)
    : TSmfMeta(tick, kMetaTempo, {}), Bpm(std::max(bpm, 1)) {
  // Slower than three bytes can say (below 4 bpm) becomes the slowest tempo they can.
  const int64_t microseconds = std::min<int64_t>(60000000 / Bpm, kMaxTempo);
  pelorund::PutBigEndian(Data, static_cast<uint64_t>(microseconds), 3);
}

// --- the event list ---------------------------------------------------------------------------

void* TEventArena::Allocate(size_t size, size_t align) {
  size_t start = (used_ + align - 1) / align * align;
  if (blocks_.empty() || start + size > kBlockSize) {
    blocks_.push_back(std::make_unique<std::byte[]>(std::max(size, kBlockSize)));
    start = 0;
  }
  used_ = start + size;
  return blocks_.back().get() + start;
}

void TEventArena::Release() {
  blocks_.clear();
  used_ = kBlockSize;
}

TSmf::TSmf() = default;

TSmf::~TSmf() { DestroyEvents(); }

TSmf::TSmf(TSmf&& other) noexcept
    : TimeBase(other.TimeBase),
      EndTick(other.EndTick),
      NoteState(other.NoteState),
      arena_(std::exchange(other.arena_, TEventArena())),
      events_(std::move(other.events_)),
      owners_(std::move(other.owners_)),
      sizeBound_(std::exchange(other.sizeBound_, 0)) {
  other.events_.clear();
  other.owners_.clear();
}

TSmf& TSmf::operator=(TSmf&& other) noexcept {
  if (this != &other) {
    DestroyEvents();
    TimeBase = other.TimeBase;
    EndTick = other.EndTick;
    NoteState = other.NoteState;
    arena_ = std::exchange(other.arena_, TEventArena());
    events_ = std::move(other.events_);
    owners_ = std::move(other.owners_);
    sizeBound_ = std::exchange(other.sizeBound_, 0);
    other.events_.clear();
    other.owners_.clear();
  }
  return *this;
}

void TSmf::DestroyEvents() {
  // Notes and controllers release nothing: only the events that own memory are destroyed.
  for (TSmfEvent* event : owners_) event->~TSmfEvent();
  owners_.clear();
  events_.clear();
}

template <class T, class... Args>
TSmfEvent* TSmf::Append(Args&&... args) {
  constexpr bool kOwnsMemory = std::is_base_of_v<TSmfDirect, T>;
  // The slots are made first, so a failure at any step leaves both lists as they were.
  events_.push_back(nullptr);
  if constexpr (kOwnsMemory) {
    try {
      owners_.push_back(nullptr);
    } catch (...) {
      events_.pop_back();
      throw;
    }
  }
  TSmfEvent* event = nullptr;
  try {
    event = new (arena_.Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  } catch (...) {
    events_.pop_back();
    if constexpr (kOwnsMemory) owners_.pop_back();
    throw;
  }
  events_.back() = event;
  if constexpr (kOwnsMemory) owners_.back() = event;
  EndTick = std::max(EndTick, event->Tick);
  // A delta time, a status and meta type, a length: at most 10 bytes besides the data.
  sizeBound_ += 10;
  return event;
}

TSmfEvent* TSmf::AddNoteOn(int64_t tick, int channel, int note, int velocity) {
  return Append<TSmfNoteOn>(tick, channel, note, velocity);
}

TSmfEvent* TSmf::AddNoteOff(int64_t tick, int channel, int note) {
  return Append<TSmfNoteOff>(tick, channel, note);
}

TSmfEvent* TSmf::AddControlChange(int64_t tick, int channel, int controller, int value) {
  return Append<TSmfControlChange>(tick, channel, controller, value);
}

TSmfEvent* TSmf::AddProgramChange(int64_t tick, int channel, int program) {
  return Append<TSmfProgramChange>(tick, channel, program);
}

TSmfEvent* TSmf::AddPitchBend(int64_t tick, int channel, int value) {
  return Append<TSmfPitchBend>(tick, channel, value);
}

TSmfEvent* TSmf::AddTempo(int64_t tick, int bpm) {
  return Append<TSmfTempo>(tick, bpm);
}

TSmfEvent* TSmf::AddSysEx(int64_t tick, std::vector<uint8_t> body) {
  sizeBound_ += body.size() + 1;
  return Append<TSmfSysEx>(tick, std::move(body));
}

TSmfEvent* TSmf::AddMeta(int64_t tick, uint8_t metaType, std::string_view text) {
  sizeBound_ += text.size();
  return Append<TSmfMeta>(tick, metaType, text);
}

TSmfEvent* TSmf::AddDirect(int64_t tick, std::vector<uint8_t> bytes) {
  auto* event = static_cast<TSmfDirect*>(Append<TSmfDirect>(tick, uint8_t{0}));
  event->Data = std::move(bytes);
  return event;
}

void TSmf::Clear() {
  DestroyEvents();
  arena_.Release();
  sizeBound_ = 0;
  EndTick = 0;
  NoteState = {};
}

void TSmf::SortByTick() {
  // Stable: a note-off added before a note-on of the same tick must stay in front of it.
  pelorund::StableSortByKey(events_, [](const TSmfEvent* event) { return event->Tick; });
}

void TSmf::RemoveOverlaps() {
  // Compacts in place: one pass, linear however many events go.
  size_t kept = 0;
  for (size_t i = 0; i < events_.size(); ++i) {
    const TSmfEvent& event = *events_[i];
    const uint8_t kind = event.Status & 0xF0;
    const int note = kind == kNoteOff || kind == kNoteOn ? TrackedNote(event) : -1;
    bool drop = false;
    if (note >= 0) {
      uint8_t& state = NoteState[event.Status & 0x0F][static_cast<size_t>(note)];
      if (kind == kNoteOff) {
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
    if (kept != i) events_[kept] = events_[i];
    ++kept;
  }
  events_.resize(kept);
}

std::vector<uint8_t> TSmf::SaveToBytes() {
  SortByTick();
  if (events_.empty()) return {};
  NoteState = {};
  RemoveOverlaps();

  // Header: format 0, one track, the division; then the track chunk with its length patched last.
  static constexpr uint8_t kHeader[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  static constexpr uint8_t kTrackHead[] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  std::vector<uint8_t> out(std::begin(kHeader), std::end(kHeader));
  out.reserve(22 + events_.size() * 4 + 4);
  pelorund::PutBigEndian(out, static_cast<uint64_t>(TimeBase) & 0xFFFF, 2);
  out.insert(out.end(), std::begin(kTrackHead), std::end(kTrackHead));
  const size_t trackStart = out.size();

  // The second run continues from the states the first left behind.
  RemoveOverlaps();

  int64_t last = 0;
  for (const auto& event : events_) {
    WriteVarLen(out, DeltaSince(last, event->Tick));
    last = std::max<int64_t>(0, event->Tick);
    event->WriteTo(out);
  }
  WriteVarLen(out, DeltaSince(last, EndTick));
  out.insert(out.end(), {kMeta, kMetaEndOfTrack, 0});

  pelorund::PatchBigEndian32(out, trackStart - 4, static_cast<uint32_t>(out.size() - trackStart));
  return out;
}

void TSmf::SaveToStream(std::ostream& out) {
  const std::vector<uint8_t> bytes = SaveToBytes();
  if (bytes.empty()) return;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

bool TSmf::SaveToFile(const std::filesystem::path& fileName) {
  const std::vector<uint8_t> bytes = SaveToBytes();
  if (bytes.empty()) return false;
  pelorund::WriteFileAtomic(
      fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

}  // namespace SmfU
