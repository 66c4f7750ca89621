// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/smf_unit.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <limits>

#include "common/FileUtils.h"
#include "common/Format.h"
#include "playback/smf_unit_texts.h"

namespace smf_unit {

namespace {

// Writes an event's file form, built in `bytes`, to the stream; returns its size.
int Emit(std::ostream& out, const std::vector<uint8_t>& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<int>(bytes.size());
}

/// An event of `status` carrying a length and `data` (system exclusive, meta), in file form.
std::vector<uint8_t> WithLength(std::initializer_list<uint8_t> head, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes(head);
  pelorund::PutVarLen(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

/// The event object for a status byte; nullptr for a status a track cannot hold (F1-FE but F7).
std::unique_ptr<TSmfEvent> MakeEvent(uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
      return std::make_unique<TSmfNoteOff>();
    case 0x90:
      return std::make_unique<TSmfNoteOn>();
    case 0xA0:
      return std::make_unique<TSmfKeyPressure>();
    case 0xB0:
      return std::make_unique<TSmfControlChange>();
    case 0xC0:
      return std::make_unique<TSmfProgramChange>();
    case 0xD0:
      return std::make_unique<TSmfChannelPressure>();
    case 0xE0:
      return std::make_unique<TSmfPitchBend>();
    default:
      break;
  }
  if (status == 0xF0 || status == 0xF7) return std::make_unique<TSmfSysEx>();
  if (status == 0xFF) return std::make_unique<TSmfMeta>();
  return nullptr;
}

}  // namespace

// --- events ---

template <uint8_t Kind>
void TSmfTwoDataEvent<Kind>::Play() {
  if (Player) Player->MidiOut.SendMessage(Status, Data1, Data2, Port);
}

template <uint8_t Kind>
int TSmfTwoDataEvent<Kind>::WriteTo(std::ostream& out) const {
  return Emit(out, {Status, Data1, Data2});
}

template <uint8_t Kind>
void TSmfOneDataEvent<Kind>::Play() {
  if (Player) Player->MidiOut.SendMessage(Status, Data1, 0, Port);
}

template <uint8_t Kind>
int TSmfOneDataEvent<Kind>::WriteTo(std::ostream& out) const {
  return Emit(out, {Status, Data1});
}

template class TSmfTwoDataEvent<0x80>;
template class TSmfTwoDataEvent<0x90>;
template class TSmfTwoDataEvent<0xA0>;
template class TSmfTwoDataEvent<0xB0>;
template class TSmfOneDataEvent<0xC0>;
template class TSmfOneDataEvent<0xD0>;

bool TSmfPitchBend::ReadFrom(TByteReader& in) {
  uint8_t low = 0, high = 0;
  if (!in.ReadByte(low) || !in.ReadByte(high)) return false;
  Value = high * 128 + low;
  return true;
}

void TSmfPitchBend::Play() {
  if (Player)
    Player->MidiOut.SendShort(Status + 256u * (Value & 0x7F) + 65536u * ((Value >> 7) & 0x7F), Port);
}

int TSmfPitchBend::WriteTo(std::ostream& out) const {
  return Emit(out, {Status, static_cast<uint8_t>(Value & 0x7F), static_cast<uint8_t>((Value >> 7) & 0x7F)});
}

bool TSmfSysEx::ReadFrom(TByteReader& in) {
  uint32_t length = 0;
  std::span<const uint8_t> data;
  // A length beyond the file fails before anything is allocated.
  if (!in.ReadVarLen(length) || !in.ReadSlice(length, data)) return false;
  Data.assign(data.begin(), data.end());
  return true;
}

void TSmfSysEx::Play() {
  if (!Player) return;
  if (Status == 0xF7) {
    // An escape: its bytes go out exactly as they stand.
    if (!Data.empty()) Player->MidiOut.SendLong(Data, Port);
    return;
  }
  std::vector<uint8_t> buffer;
  buffer.reserve(Data.size() + 1);
  buffer.push_back(0xF0);
  buffer.insert(buffer.end(), Data.begin(), Data.end());
  Player->MidiOut.SendLong(buffer, Port);
}

int TSmfSysEx::WriteTo(std::ostream& out) const { return Emit(out, WithLength({Status}, Data)); }

bool TSmfMeta::ReadFrom(TByteReader& in) {
  uint32_t length = 0;
  std::span<const uint8_t> data;
  if (!in.ReadByte(MetaType) || !in.ReadVarLen(length) || !in.ReadSlice(length, data)) return false;
  Data.assign(data.begin(), data.end());
  return true;
}

int TSmfMeta::WriteTo(std::ostream& out) const {
  if (MetaType == 0x2F) return 0;
  return Emit(out, WithLength({0xFF, MetaType}, Data));
}

int TSmfMeta::TempoBpm() const {
  if (MetaType != 0x51 || Data.size() < 3) return 0;
  const uint32_t microseconds = (uint32_t{Data[0]} << 16) | (uint32_t{Data[1]} << 8) | Data[2];
  return microseconds == 0 ? 0 : static_cast<int>(60000000u / microseconds);
}

// --- tracks and song ---

void TSmfTrack::TakeEvents(TSmfTrack& other) {
  events_.insert(events_.end(), std::make_move_iterator(other.events_.begin()),
                 std::make_move_iterator(other.events_.end()));
  other.events_.clear();
}

void TSmfTrack::SortByTime() {
  std::stable_sort(events_.begin(), events_.end(),
                   [](const std::unique_ptr<TSmfEvent>& a, const std::unique_ptr<TSmfEvent>& b) {
                     return a->Time < b->Time;
                   });
}

TSmfTrack& TSmfSong::AddTrack() {
  tracks_.push_back(std::make_unique<TSmfTrack>());
  return *tracks_.back();
}

void TSmfSong::LoadFromStream(std::span<const uint8_t> bytes) {
  Clear();
  TByteReader in(bytes);
  TSmfReadSMF reader(*this);
  reader.Read(in);
}

void TSmfSong::LoadFromFile(const std::filesystem::path& fileName) {
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(fileName, pelorund::kMaxInputBytes, "MThd");
  if (!bytes) throw std::runtime_error(std::string(smf_unit_texts::kFileUnreadable) + fileName.string());
  LoadFromStream(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

void TSmfSong::MergeTracks() {
  while (tracks_.size() > 1) {
    tracks_[0]->TakeEvents(*tracks_[1]);
    tracks_.erase(tracks_.begin() + 1);
  }
  Format = 0;
  for (auto& track : tracks_) track->SortByTime();
}

// --- reader ---

void TSmfReadSMF::Read(TByteReader& in) {
  ReadHeader(in);
  if (Song.Player) Song.Player->InitialTempo = -1;
  for (unsigned i = 0; i < TrackCount; ++i) {
    if (!ReadTrack(in)) break;
  }
}

void TSmfReadSMF::ReadHeader(TByteReader& in) {
  in.Seek(0);
  std::span<const uint8_t> header;
  if (!in.ReadSlice(14, header)) throw ESmfReadSMF(std::string(smf_unit_texts::kHeaderUnreadable));
  if (std::memcmp(header.data(), "MThd", 4) != 0)
    throw ESmfReadSMF(std::string(smf_unit_texts::kNotMidiFile));
  // The header's length is not looked at: the first track is expected at byte 14.
  Song.Format = static_cast<uint16_t>(pelorund::BigEndianAt(header, 8, 2));
  TrackCount = static_cast<uint16_t>(pelorund::BigEndianAt(header, 10, 2));
  Song.TimeBase = static_cast<uint16_t>(pelorund::BigEndianAt(header, 12, 2));
  // The importer's rule: a division of no ticks per quarter note cannot be timed.
  if (const std::string defect = pelorund::DivisionDefect(Song.TimeBase); !defect.empty()) throw ESmfReadSMF(defect);
}

bool TSmfReadSMF::ReadTrack(TByteReader& in) {
  // The importer's rules: chunks of other kinds are skipped, and a file that ends before all the
  // tracks it declares plays the tracks it holds.
  std::span<const uint8_t> header;
  for (;;) {
    if (!in.ReadSlice(8, header)) return false;
    if (std::memcmp(header.data(), "MTrk", 4) == 0) break;
    in.Seek(uint64_t{in.Position()} + pelorund::BigEndianAt(header, 4, 4));
  }
  TSmfTrack& track = Song.AddTrack();
  const uint64_t end = uint64_t{in.Position()} + pelorund::BigEndianAt(header, 4, 4);

  int64_t time = 0;
  uint8_t runningStatus = 0;
  uint8_t port = 0;
  while (in.Position() < end) {
    uint32_t delta = 0;
    uint8_t byte = 0;
    if (!in.ReadVarLen(delta) || !in.ReadByte(byte)) break;  // cut off by the end of the file
    time = std::min<int64_t>(time + delta, std::numeric_limits<int32_t>::max());
    uint8_t status = byte;
    if (byte < 0x80) {
      // A data byte before any channel status cannot be framed: the rest of the chunk is skipped.
      if (runningStatus == 0) break;
      in.StepBack();
      status = runningStatus;
    }
    // Only channel statuses run on: meta and system events between them leave it as it was.
    if (status < 0xF0) runningStatus = status;
    std::unique_ptr<TSmfEvent> event = MakeEvent(status);
    // F1-FE (but F7) have no length a reader could rely on: the rest of the chunk is skipped.
    if (!event) break;
    event->Player = Song.Player;
    event->Status = status;
    event->Time = static_cast<int32_t>(time);
    // An event cut off by the end of the file is dropped rather than played half-read.
    if (!event->ReadFrom(in)) break;
    TSmfEvent& added = *event;
    track.Add(std::move(event));
    if (status == 0xFF) {
      const auto& meta = static_cast<const TSmfMeta&>(added);
      if (meta.MetaType == 0x21 && !meta.Data.empty()) port = meta.Data[0];
      if (meta.MetaType == 0x2F) break;
      if (meta.MetaType == 0x51 && Song.Player && Song.Player->InitialTempo == -1 && meta.TempoBpm() > 0)
        Song.Player->InitialTempo = meta.TempoBpm();
    }
    added.Port = port;
  }
  in.Seek(end);
  return true;
}

TSmfCustomPlayer::TSmfCustomPlayer(TMidiBackendFactory factory) : MidiOut(std::move(factory)), Song(this) {}

}  // namespace smf_unit
