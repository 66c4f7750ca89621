// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smf2mmlU {

/// One event of a file as it stands.
struct TExactEvent {
  int64_t Tick = 0;
  uint8_t Status = 0;   // a channel status, 0xF0 or 0xF7 (system exclusive), 0xFF (meta)
  uint8_t Data1 = 0;    // the first data byte; the type of a meta event
  uint8_t Data2 = 0;    // the second data byte
  uint32_t Offset = 0;  // system exclusive and meta: the data are Payload.substr(Offset, Length)
  uint32_t Length = 0;
};

/// The events of every track chunk of a file in one time order (a file's chunks one after the
/// other at equal ticks), for the exact import.
struct TExactSong {
  int TimeBase = 0;          // ticks per quarter note of the text
  int SmpteMicroseconds = 0;  // for a file timed in SMPTE frames: the quarter note that keeps its times
  int64_t EndTick = 0;       // the latest end of a track chunk
  std::vector<TExactEvent> Events;
  std::string Payload;
};

}  // namespace smf2mmlU
