// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/TrackListU.h"

#include <algorithm>
#include <limits>

namespace {
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
}  // namespace

TTrackListItem::TTrackListItem() {
  Program.SetRange(0, 127, 0);
  Gate.SetRange(kIntMin, kIntMax, 0);
  Octave.SetRange(kIntMin, kIntMax, 4);
  Volume.SetRange(0, 127, 127);
  Velocity.SetRange(0, 127, 127);
  Detune.SetRange(0, 127, 64);
  Length.SetRange(0, kIntMax, 48);
  Modulation.SetRange(0, 127, 0);
  Pan.SetRange(0, 127, 64);
  KeyShift.SetRange(kIntMin, kIntMax, 0);
  Expression.SetRange(0, 127, 100);
  PitchBend.SetRange(0, 16383, 8192);
  MasterVolume.SetRange(0, 127, 127);
  Tempo.SetRange(1, 1000, 120);
  // GetDefault clamps the default into the range set above, so LastExpression starts at 100.
  LastExpression = Expression.GetDefault();
}

TTrackList::TTrackList() {
  // A B C D E F G
  constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};
  // The entries are indexed A to G as kSemitones lists them, and the unbounded range leaves any
  // value unclamped.
  for (size_t i = 0; i < PitchClass.size(); ++i) PitchClass[i].SetRange(kIntMin, kIntMax, kSemitones[i]);
}

TTrackListItem* TTrackList::AddTracksUpTo(int index) {
  if (index < 0) return nullptr;
  // Appends one track per pass until the index exists, so asking for track 3 of an empty list
  // creates tracks 0 to 3.
  while (Count() <= index) {
    const int position = Count();
    auto track = std::make_unique<TTrackListItem>();
    // A track created after a Sync starts at the synchronised tick, not at zero, so it lines up
    // with the tracks before it.
    track->Tick = SyncTick;
    // Track 0 and track 1 both play on the first channel; from there one channel per track.
    track->Channel = position == 0 ? 0 : (position - 1) % 16;
    // The channel formula wraps: position 16 takes channel 15, and position 17 takes channel 0
    // again.
    Items.push_back(std::move(track));
  }
  return Items[static_cast<size_t>(index)].get();
}

void TTrackList::Sync() {
  if (Items.empty()) return;
  int64_t latest = 0;
  // latest starts at 0, so the common tick is never negative.
  for (const auto& track : Items) latest = std::max(latest, track->Tick);
  for (auto& track : Items) track->Tick = latest;
  SyncTick = latest;
}
