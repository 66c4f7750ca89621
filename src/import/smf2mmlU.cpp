// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/smf2mmlU.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/AppUtils.h"
#include "common/DocumentEncoding.h"
#include "common/FileUtils.h"
#include "common/Format.h"
#include "common/Pages.h"
#include "common/StableSort.h"
#include "import/Smf2MmlTexts.h"

namespace smf2mmlU {

namespace {

constexpr size_t kMaxProblems = 50;
constexpr size_t kMaxTextBytes = 255;  // what a meta event's Text keeps
// The longest system-exclusive message the language writes: a "z" command holds 253 bytes, F0
// and F7 included.
constexpr size_t kMaxExclusiveBytes = 252;  // after F0, the closing F7 included

// The kind of a control change: controllers with commands of their own have kinds of their own.
TMmlKind ControlKind(uint8_t controller) {
  switch (controller) {
    case 1:
      return TMmlKind::CCMod;
    case 7:
      return TMmlKind::CCVol;
    case 10:
      return TMmlKind::CCPan;
    case 11:
      return TMmlKind::CCExp;
    default:
      return TMmlKind::ControlChange;
  }
}

std::span<const uint8_t> AsBytes(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

/// A chunk tag for a message: printable ASCII kept, anything else as "?".
std::string PrintableTag(std::string_view tag) {
  std::string text(tag);
  for (char& c : text)
    if (c < 0x20 || c > 0x7E) c = '?';
  return text;
}

}  // namespace

// --- TMmlTrack ---

const TMmlEvent* TMmlTrack::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &Events[static_cast<size_t>(index)];
}

TMmlEvent& TMmlTrack::AddPreparing(const TMmlEvent& event) {
  prepared_ = pelorund::PrepareForAppending(Events, 64);
  Events.push_back(event);
  return Events.back();
}

TMmlEvent& TMmlTrack::AddWithBytes(TMmlKind kind, int64_t time, uint8_t data1, std::string_view bytes) {
  bytes = bytes.substr(0, 255);
  // The store grows by at most 255 bytes an event, each read from a file that fits 32 bits.
  TMmlEvent& event = Add(kind, time, data1, static_cast<uint8_t>(bytes.size()));
  event.Value = static_cast<int32_t>(store_.size());
  store_ += bytes;
  return event;
}

std::string_view TMmlTrack::Bytes(const TMmlEvent& event) const {
  if (event.Kind != TMmlKind::Meta && event.Kind != TMmlKind::Exclucive) return {};
  return std::string_view(store_).substr(static_cast<size_t>(event.Value), event.Data2);
}

void TMmlTrack::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Events.erase(Events.begin() + index);
}

void TMmlTrack::DeleteAll(TMmlKind kind) {
  std::erase_if(Events, [kind](const TMmlEvent& event) { return event.Kind == kind; });
}

void TMmlTrack::Clear() {
  Events.clear();
  store_.clear();
  prepared_ = 0;
}

void TMmlTrack::SortByTime() {
  pelorund::StableSortByKey(Events, [](const TMmlEvent& event) { return event.Time; });
}

// --- TSmf2Mml ---

TSmf2Mml::TSmf2Mml() : TSmf2Mml(pelorund::FindDataFile("controls.ini")) {}

TSmf2Mml::TSmf2Mml(const std::filesystem::path& controlsIni) {
  if (!controlsIni.empty()) ControlNames.LoadFromFile(controlsIni);
}

void TSmf2Mml::AddProblem(std::string text) {
  if (Problems.size() < kMaxProblems) {
    Problems.push_back(std::move(text));
  } else if (Problems.size() == kMaxProblems) {
    Problems.push_back(texts::kProblemMoreProblems);
  }
}

void TSmf2Mml::Import(const std::filesystem::path& fileName) {
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(fileName, pelorund::kMaxInputBytes, "MThd");
  const std::string name = "\"" + fileName.string() + "\" ";
  if (!bytes) throw ESmf2Mml(name + texts::kMsgCannotRead);
  try {
    ImportBytes(*bytes);
  } catch (const ESmf2Mml& error) {
    throw ESmf2Mml(name + error.what());
  }
}

bool TSmf2Mml::ReadTrackChunk(pelorund::TByteReader& in, size_t end, int chunkNumber) {
  // Below 2^31 whatever MaxTime says: the events' spans are kept in 32 bits (and time * 48 stays
  // far from overflow).
  const int64_t maxTime = std::clamp<int64_t>(MaxTime, 0, std::numeric_limits<int32_t>::max());
  // time * 48 / TimeBase > maxTime, without a division for every event.
  const int64_t firstTooLate = (maxTime + 1) * TimeBase;
  int64_t time = 0;
  uint8_t running = 0;
  // The time in 48ths where a note starts or ends, worked out once for a run of events at one
  // time (chords, a note's end and the next one's start).
  const TTicksTo48 to48(TimeBase);
  int64_t time48Of = -1;
  int64_t time48 = 0;
  auto now48 = [&] {
    if (time48Of != time) {
      time48Of = time;
      time48 = to48(time);
    }
    return static_cast<int32_t>(time48);
  };
  while (in.Position() < end) {
    uint32_t delta = 0;
    if (!in.ReadVarLen(delta)) return false;
    time += delta;
    if (time * 48 >= firstTooLate) {
      AddProblem(pelorund::Format(texts::kProblemTooLong, chunkNumber, static_cast<long long>(maxTime)));
      return true;
    }
    EndTime = std::max(EndTime, time);

    uint8_t status = 0;
    if (!in.ReadByte(status)) return false;
    if (status < 0x80) {
      in.StepBack();
      status = running;
      // A data byte before any channel status: it is read again as the next delta time.
      if (status < 0x80) continue;
    } else if (status < 0xF0) {
      running = status;  // meta and system events leave the running status as it was
    }

    TMmlTrack& track = Tracks[status < 0xF0 ? status & 0x0F : 0];
    uint8_t a = 0;
    uint8_t b = 0;
    switch (status < 0xF0 ? status & 0xF0 : status) {
      case 0x80:
      case 0x90: {
        if (!in.ReadByte(a) || !in.ReadByte(b)) return false;
        const bool on = (status & 0xF0) == 0x90 && b > 0;
        if (sounding_.empty()) {
          track.Add(on ? TMmlKind::NoteOn : TMmlKind::NoteOff, time, a, b);
          break;
        }
        // The event ends the key's sounding note; a note-off has no other use and is not kept.
        // Until its end is known, a sounding note's duration holds its start in 48ths.
        uint32_t& sounding = SoundingNote(status & 0x0F, a, chunkNumber);
        if (sounding != 0) {
          TMmlEvent& note = track.Events[sounding - 1];
          note.Value = now48() - note.Value;
        }
        sounding = 0;
        if (on) {
          track.Add(TMmlKind::NoteOn, time, a, b).Value = now48();
          sounding = static_cast<uint32_t>(track.Events.size());
        }
        break;
      }
      case 0xA0: {
        if (!in.ReadByte(a) || !in.ReadByte(b)) return false;
        track.Add(TMmlKind::KeyPressure, time, a, b);
        break;
      }
      case 0xB0: {
        if (!in.ReadByte(a) || !in.ReadByte(b)) return false;
        track.Add(ControlKind(a), time, a, b);
        break;
      }
      case 0xC0: {
        if (!in.ReadByte(a)) return false;
        track.Add(TMmlKind::ProgramChange, time, a);
        break;
      }
      case 0xD0: {
        if (!in.ReadByte(a)) return false;
        track.Add(TMmlKind::ChannelPressure, time, a);
        break;
      }
      case 0xE0: {
        if (!in.ReadByte(a) || !in.ReadByte(b)) return false;
        if (!WriteBend) break;  // read, and left out
        track.Add(TMmlKind::PitchBend, time, a, b);
        break;
      }
      case 0xF0: {
        uint32_t length = 0;
        std::string_view data;
        if (!in.ReadVarLen(length) || !in.ReadSlice(length, data)) return false;
        const std::string_view body =
            data.substr(0, length - (length > 0 && uint8_t(data.back()) == 0xF7 ? 1 : 0));
        if (body.empty()) break;  // an empty message says nothing
        if (body.size() + 1 > kMaxExclusiveBytes) {
          // A cut message would be another message: it is left out whole.
          AddProblem(pelorund::Format(texts::kProblemLongExclusive, length, static_cast<long long>(time),
                                      chunkNumber));
          break;
        }
        if (!pelorund::IsAscii(body)) {
          AddProblem(
              pelorund::Format(texts::kProblemBrokenExclusive, static_cast<long long>(time), chunkNumber));
          break;
        }
        track.AddWithBytes(TMmlKind::Exclucive, time, 0, data);
        break;
      }
      case 0xF1:
      case 0xF3:
        if (!in.Skip(1)) return false;
        track.Add(TMmlKind::Dummy, time);
        break;
      case 0xF2:
        if (!in.Skip(2)) return false;
        track.Add(TMmlKind::Dummy, time);
        break;
      case 0xF7: {
        uint32_t length = 0;
        if (!in.ReadVarLen(length) || !in.Skip(length)) return false;
        track.Add(TMmlKind::Dummy, time);
        break;
      }
      case 0xFF: {
        uint8_t type = 0;
        uint32_t length = 0;
        std::string_view data;
        if (!in.ReadByte(type) || !in.ReadVarLen(length) || !in.ReadSlice(length, data)) return false;
        if (type == 0x51) {
          // A tempo needs its three bytes; a tempo of 0 microseconds has no meaning.
          const uint32_t micros = length >= 3 ? pelorund::BigEndianAt(AsBytes(data), 0, 3) : 0;
          if (micros > 0) {
            Tracks[0].Add(TMmlKind::Tempo, time).Value = static_cast<int32_t>(60000000 / micros);
          }
          break;
        }
        if (length > kMaxTextBytes) {
          AddProblem(pelorund::Format(texts::kProblemLongMeta, type, length, static_cast<long long>(time),
                                      chunkNumber));
        }
        track.AddWithBytes(TMmlKind::Meta, time, type, data.substr(0, kMaxTextBytes));
        break;
      }
      default:  // F4, F5, F6, F8 to FE
        track.Add(TMmlKind::Dummy, time);
        break;
    }
    ++EventsRead;
  }
  return true;
}

void TSmf2Mml::ClearWhatWasRead() {
  for (TMmlTrack& track : Tracks) track.Clear();
  Problems.clear();
  EventsRead = 0;
  EndTime = 0;
}

bool TSmf2Mml::ReadChunks(std::string_view bytes, int trackCount, bool matchNoteOffs) {
  ClearWhatWasRead();
  sounding_.assign(matchNoteOffs ? Tracks.size() : 0, {});
  notesShared_ = false;
  for (TMmlTrack& track : Tracks) track.Add(TMmlKind::Dummy, 0);

  // Reading goes on at byte 14 whatever length the header declares.
  size_t pos = 14;
  int chunksRead = 0;
  while (chunksRead < trackCount) {
    if (bytes.size() - pos < 8) {
      if (pos == bytes.size()) {
        AddProblem(pelorund::Format(texts::kProblemMissingChunks, trackCount, chunksRead));
      } else {
        AddProblem(pelorund::Format(texts::kProblemTruncated, chunksRead + 1, bytes.size()));
      }
      break;
    }
    const std::string_view tag = bytes.substr(pos, 4);
    const size_t start = pos + 8;
    const size_t end = start + pelorund::BigEndianAt(AsBytes(bytes), pos + 4, 4);
    if (tag != "MTrk") {
      // Chunks of other kinds are no track chunks and do not count as such.
      AddProblem(pelorund::Format(texts::kProblemOtherChunk, PrintableTag(tag).c_str()));
      pos = std::min(end, bytes.size());
      continue;
    }
    ++chunksRead;
    pelorund::TByteReader in(bytes, start);
    const bool whole = ReadTrackChunk(in, end, chunksRead) && end <= bytes.size();
    if (notesShared_) return false;
    if (!whole) {
      AddProblem(pelorund::Format(texts::kProblemTruncated, chunksRead, bytes.size()));
      break;
    }
    pos = end;  // the next chunk is read from its declared place
  }

  for (TMmlTrack& track : Tracks) track.Add(TMmlKind::Dummy, EndTime);
  // What still sounds lasts to the end of the song.
  const int64_t songEnd = EndTime48();
  for (size_t channel = 0; channel < sounding_.size(); ++channel) {
    for (const uint32_t place : sounding_[channel].ByKey) {
      if (place == 0) continue;
      TMmlEvent& note = Tracks[channel].Events[place - 1];
      note.Value = static_cast<int32_t>(songEnd - note.Value);
    }
  }
  sounding_.clear();
  return true;
}

void TSmf2Mml::ImportBytes(std::string_view bytes) {
  ClearWhatWasRead();  // also when the file is refused
  TimeBase = 0;
  ExactSong = {};
  if (Exact) return ImportExact(bytes);

  if (bytes.size() < 4 || bytes.substr(0, 4) != "MThd") throw ESmf2Mml(texts::kMsgNotSmf);
  if (bytes.size() < 14) throw ESmf2Mml(texts::kMsgShortHeader);
  const int trackCount = static_cast<int>(pelorund::BigEndianAt(AsBytes(bytes), 10, 2));
  TimeBase = static_cast<uint16_t>(pelorund::BigEndianAt(AsBytes(bytes), 12, 2));
  if (const std::string defect = pelorund::DivisionDefect(TimeBase); !defect.empty()) throw ESmf2Mml(defect);

  // A chunk's events come in time order: a note-off can end its note as it is read, and the
  // file's many note-offs need no place in the lists. Notes of a channel from several chunks are
  // in order only once sorted; such a file is read again with its note-offs kept.
  const bool durationsKnown = ReadChunks(bytes, trackCount, true);
  if (!durationsKnown) ReadChunks(bytes, trackCount, false);

  // One sort: rescaling keeps the order of times, ComputeDurations only removes and InsertRests
  // puts each rest in its place.
  SortAll();
  RescaleTo48();
  if (!durationsKnown) ComputeDurations();
  ComputeGaps();
  InsertRests();
}

void TSmf2Mml::SortAll() {
  for (TMmlTrack& track : Tracks) track.SortByTime();
}

void TSmf2Mml::RescaleTo48() {
  if (TimeBase == 48 || TimeBase == 0) return;
  const TTicksTo48 to48(TimeBase);
  for (TMmlTrack& track : Tracks) {
    // Events come in runs of one time: converted once for each new time.
    int64_t from = -1;
    int64_t to = 0;
    for (TMmlEvent& event : track.Events) {
      if (event.Time != from) {
        from = event.Time;
        to = to48(from);
      }
      event.Time = to;
    }
  }
}

int64_t TSmf2Mml::EndTime48() const { return TTicksTo48(TimeBase)(EndTime); }

void TSmf2Mml::ComputeDurations() {
  const int64_t songEnd = EndTime48();
  for (TMmlTrack& track : Tracks) {
    std::array<int64_t, 256> next{};
    next.fill(songEnd);
    for (auto event = track.Events.rbegin(); event != track.Events.rend(); ++event) {
      if (event->Kind == TMmlKind::NoteOn) {
        event->Value = static_cast<int32_t>(next[event->Data1] - event->Time);
        next[event->Data1] = event->Time;
      } else if (event->Kind == TMmlKind::NoteOff) {
        next[event->Data1] = event->Time;
      }
    }
    track.DeleteAll(TMmlKind::NoteOff);
  }
}

void TSmf2Mml::ComputeGaps() {
  for (TMmlTrack& track : Tracks)
    for (size_t i = 0; i + 1 < track.Events.size(); ++i)
      track.Events[i].Gap = static_cast<int32_t>(track.Events[i + 1].Time - track.Events[i].Time);
}

void TSmf2Mml::InsertRests() {
  struct TRest {
    size_t After;    // the note-on it follows
    int32_t Length;  // up to the next event
  };
  std::vector<TRest> rests;
  for (TMmlTrack& track : Tracks) {
    std::vector<TMmlEvent>& events = track.Events;
    const size_t count = events.size();
    rests.clear();
    rests.reserve(count);  // a rest at most per event: room once, no regrowth and copies
    for (size_t i = 0; i < count; ++i) {
      const TMmlEvent& event = events[i];
      if (event.Kind != TMmlKind::NoteOn) continue;
      const int32_t silence = event.Gap - event.Value;
      if (silence >= 12) rests.push_back({i, silence / 12 * 12});
    }
    if (rests.empty()) continue;
    // A rest starts no earlier than its note-on and at least 12 ticks before the next event, so
    // in time order it stands right after its note-on. The list grows once, and its events move
    // back from the end, each rest going in behind its note as it is reached.
    events.resize(count + rests.size());
    size_t to = events.size();
    size_t from = count;
    for (auto rest = rests.rbegin(); rest != rests.rend(); ++rest) {
      while (from > rest->After + 1) events[--to] = events[--from];
      TMmlEvent& note = events[rest->After];  // not moved yet: it is below `from`
      note.Gap -= rest->Length;
      events[--to] = {note.Time + note.Gap, rest->Length, 0, TMmlKind::NoteOff, 0, 0};
    }
  }
}

}  // namespace smf2mmlU
