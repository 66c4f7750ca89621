// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/SourceMapU.h"

#include <algorithm>
#include <map>

#include "common/StableSort.h"
#include "smf/SmfU.h"

namespace {

// How far back SpanAt looks past spans that started earlier but ended already; parallel voices
// and chords of one track overlap by a few notes, never by thousands.
constexpr size_t kSpanLookBack = 64;

/// The tempo a tempo event gives the player: 60000000 div the microseconds its bytes say.
int PlayerBpm(int bpm) { return static_cast<int>(60000000 / SmfU::TempoMicroseconds(bpm)); }

/// Milliseconds per tick as the player computes them, 5.2 where that is no positive number.
double MsPerTick(int bpm, int timeBase) {
  if (bpm <= 0 || timeBase <= 0) return 5.2;
  return 60000.0 / bpm / timeBase;
}

}  // namespace

void TSourceMap::AddNoteOn(int32_t serial, size_t position, int track) {
  if (pending_.size() >= kMaxEntries) {
    Truncated = true;
    return;
  }
  pending_.push_back({serial, position, track});
}

void TSourceMap::AddSpan(const TNoteSpan& span) {
  if (Spans.size() >= kMaxEntries) {
    Truncated = true;
    return;
  }
  Spans.push_back(span);
}

void TSourceMap::Resolve(const SmfU::TSmf& smf) {
  using namespace SmfU;
  // The file's note-ons still carry the serial numbers they were added with, sorted and thinned
  // as they are: that ties each surviving note-on to the command that wrote it.
  // Serials count from 0 and the song's note-ons bound them: a table by serial beats a search.
  std::vector<int32_t> pendingBySerial(pending_.empty() ? 0 : static_cast<size_t>(pending_.back().Serial) + 1,
                                       -1);
  for (size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i].Serial >= 0)
      pendingBySerial[static_cast<size_t>(pending_[i].Serial)] = static_cast<int32_t>(i);
  auto origin = [&](int32_t serial) -> const TPendingNote* {
    if (serial < 0 || static_cast<size_t>(serial) >= pendingBySerial.size() ||
        pendingBySerial[static_cast<size_t>(serial)] < 0)
      return nullptr;
    return &pending_[static_cast<size_t>(pendingBySerial[static_cast<size_t>(serial)])];
  };

  TimeBase = smf.TimeBase;
  EndTick = smf.EndTick;
  Notes.clear();
  Tempos.clear();
  // Per channel and key the notes still sounding, oldest first: a note-off ends the oldest. Each
  // key's queue is a list threaded through `nextSounding`, indexed like Notes.
  constexpr int32_t kNone = -1;
  std::vector<int32_t> oldest(16 * 128, kNone);
  std::vector<int32_t> newest(16 * 128, kNone);
  std::vector<int32_t> nextSounding;
  Notes.reserve(pending_.size());
  nextSounding.reserve(pending_.size());
  for (size_t i = 0; i < smf.Count(); ++i) {
    const TSmfEvent& event = smf.Event(i);
    if (event.Kind == TEventKind::Tempo) {
      Tempos.push_back({event.Tick, PlayerBpm(event.Value)});
      continue;
    }
    if (event.Kind != TEventKind::NoteOn && event.Kind != TEventKind::NoteOff) continue;
    const int key = event.Data1;
    const int velocity = event.Data2;
    const bool on = event.Kind == TEventKind::NoteOn && velocity > 0;  // velocity 0 ends a note like a note-off
    if (key > 127) continue;
    const int channel = event.Status & 0x0F;
    const size_t slot = static_cast<size_t>(channel * 128 + key);
    if (on) {
      TMappedNote note{event.Tick, EndTick, channel, key, velocity, 0, kNoPosition};
      if (const TPendingNote* found = origin(event.Value)) {
        note.Track = found->Track;
        note.Position = found->Position;
      }
      const auto index = static_cast<int32_t>(Notes.size());  // the event limit keeps it far below 2^31
      Notes.push_back(note);
      nextSounding.push_back(kNone);
      if (newest[slot] == kNone) {
        oldest[slot] = index;
      } else {
        nextSounding[static_cast<size_t>(newest[slot])] = index;
      }
      newest[slot] = index;
    } else if (oldest[slot] != kNone) {
      const auto ended = static_cast<size_t>(oldest[slot]);
      Notes[ended].End = event.Tick;
      oldest[slot] = nextSounding[ended];
      if (oldest[slot] == kNone) newest[slot] = kNone;
    }
  }
  pending_.clear();
  pending_.shrink_to_fit();
  BuildIndex();
}

void TSourceMap::MapPositions(const std::function<size_t(size_t)>& map) {
  auto apply = [&](size_t& position) {
    if (position != kNoPosition) position = map(position);
  };
  for (TMappedNote& note : Notes) apply(note.Position);
  for (TNoteSpan& span : Spans) {
    apply(span.Start);
    apply(span.End);
  }
  for (TSourceRange& range : Warnings) {
    apply(range.Start);
    apply(range.End);
  }
  if (Error) {
    apply(Error->Start);
    apply(Error->End);
  }
  BuildIndex();
}

void TSourceMap::TrimSpanEnds(std::string_view text) {
  for (TNoteSpan& span : Spans) {
    size_t end = std::min(span.End, text.size());
    while (end > span.Start + 1 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                                    text[end - 1] == '\n'))
      --end;
    span.End = std::max(end, span.Start);
  }
}

void TSourceMap::BuildIndex() {
  byPosition_.resize(Spans.size());
  for (size_t i = 0; i < Spans.size(); ++i) byPosition_[i] = i;
  // By start, and among spans of one start by tick. A song without loops or macros is compiled in
  // that order already; else two stable passes, the minor key first.
  auto tickOf = [this](size_t index) { return Spans[index].Tick; };
  auto before = [](const TNoteSpan& a, const TNoteSpan& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Tick < b.Tick;
  };
  bool inOrder = true;
  for (size_t i = 1; i < Spans.size() && inOrder; ++i) inOrder = !before(Spans[i], Spans[i - 1]);
  if (!inOrder) {
    pelorund::StableSortByKey(byPosition_, tickOf);
    pelorund::StableSortByKey(byPosition_, [this](size_t index) {
      // kNoPosition, the largest size_t, stays last.
      return static_cast<int64_t>(std::min<uint64_t>(Spans[index].Start, std::numeric_limits<int64_t>::max()));
    });
  }
  std::map<int, std::vector<size_t>> tracks;
  for (size_t i = 0; i < Spans.size(); ++i) tracks[Spans[i].Track].push_back(i);
  byTrack_.clear();
  trackIds_.clear();
  for (auto& [track, indexes] : tracks) {
    pelorund::StableSortByKey(indexes, tickOf);
    trackIds_.push_back(track);
    byTrack_.push_back(std::move(indexes));
  }
}

std::optional<int64_t> TSourceMap::TickAtPosition(size_t position) const {
  const auto after = std::upper_bound(byPosition_.begin(), byPosition_.end(), position,
                                      [&](size_t p, size_t index) { return p < Spans[index].Start; });
  if (after == byPosition_.begin()) return std::nullopt;
  // Spans of one word are ordered by tick: the first of them is its earliest pass.
  const size_t start = Spans[*(after - 1)].Start;
  const auto first = std::lower_bound(byPosition_.begin(), after, start,
                                      [&](size_t index, size_t p) { return Spans[index].Start < p; });
  return Spans[*first].Tick;
}

std::optional<int> TSourceMap::TrackAtPosition(size_t position) const {
  const auto after = std::upper_bound(byPosition_.begin(), byPosition_.end(), position,
                                      [&](size_t p, size_t index) { return p < Spans[index].Start; });
  if (after == byPosition_.begin()) return std::nullopt;
  const size_t start = Spans[*(after - 1)].Start;
  // The command's first run in compile order decides.
  size_t firstRun = *(after - 1);
  for (auto it = after; it != byPosition_.begin() && Spans[*(it - 1)].Start == start; --it)
    firstRun = std::min(firstRun, *(it - 1));
  return Spans[firstRun].Track;
}

const TNoteSpan* TSourceMap::SpanAt(int track, int64_t tick) const {
  const auto id = std::lower_bound(trackIds_.begin(), trackIds_.end(), track);
  if (id == trackIds_.end() || *id != track) return nullptr;
  const std::vector<size_t>& spans = byTrack_[static_cast<size_t>(id - trackIds_.begin())];
  auto it = std::upper_bound(spans.begin(), spans.end(), tick,
                             [&](int64_t t, size_t index) { return t < Spans[index].Tick; });
  for (size_t looked = 0; it != spans.begin() && looked < kSpanLookBack; ++looked) {
    const TNoteSpan& span = Spans[*--it];
    if (tick < span.Tick + span.Length) return &span;
  }
  return nullptr;
}

double TSourceMap::MillisecondsAt(int64_t tick) const {
  int bpm = Tempos.empty() || Tempos.front().Bpm < 30 ? 120 : Tempos.front().Bpm;
  double ms = 0;
  int64_t from = 0;
  for (const TTempoChange& change : Tempos) {
    if (change.Tick >= tick) break;
    ms += static_cast<double>(std::max<int64_t>(0, change.Tick - from)) * MsPerTick(bpm, TimeBase);
    from = std::max(from, change.Tick);
    bpm = change.Bpm;
  }
  return ms + static_cast<double>(std::max<int64_t>(0, tick - from)) * MsPerTick(bpm, TimeBase);
}
