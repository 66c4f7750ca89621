// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The commands that configure the LFO and the expression envelope; the note engine applies them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "compiler/CompilerMessages.h"
#include "compiler/CompilerU.h"

namespace {
// Upper bound for counts and ticks that end up in int fields: the largest 32-bit signed value.
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
}  // namespace

void TCompiler::RegisterLfoEnvelopeCommands() {
  static constexpr TCommandEntry kLfoEnvelopeCommands[] = {
      {"@MSET", &TCompiler::DoLfoSet},        {"@M", &TCompiler::DoLfoSwitch},
      {"@MS", &TCompiler::DoLfoSwitch},       {"@MW", &TCompiler::DoLfoStep},
      {"@XSET", &TCompiler::DoEnvelopeSet},   {"@X", &TCompiler::DoEnvelopeSwitch},
      {"@XS", &TCompiler::DoEnvelopeSwitch},  {"@XW", &TCompiler::DoEnvelopeStep},
      {"@XR", &TCompiler::DoEnvelopeResolution},
  };
  RegisterFamily(kLfoEnvelopeCommands);
}

// Reads type, delay and depth, then, for the bend type only, period and phase; type 0 stops after
// the depth and keeps the previous wave.
void TCompiler::DoLfoSet(std::string_view, TFuncResult& result) {
  TTrackListItem* current = CurrentTrackOr(result);
  if (!current) return;
  TTrackListItem& t = *current;
  int type = 0;
  if (!ReadNumberOrFail(type, result)) return;
  if (type != 0 && type != 1) return Fail(result, kMsgLfoType);
  // Type 1 is the pitch-bend LFO; with type 0, PlayNote writes the depth as controller 1.
  t.LfoType = type == 1;

  if (!CommaOrFail(result)) return;
  bool starOnly = false;
  // A delay beyond the song's reach means the same as the longest one a song can have.
  t.LfoDelay = std::clamp(ReadTrackLength(t, starOnly), -MaxTick, MaxTick);
  if (!CommaOrFail(result)) return;

  if (!t.LfoType) {
    int depth = 0;
    if (!ReadClamped(0, 127, depth, result)) return;
    t.LfoDepth = depth;
    result.Ok = true;
    return;
  }

  // Depth in bend units, or after "\" in semitones at the bend range of this moment.
  int64_t depth = 0;
  if (Scanner.TakeChar('\\')) {
    int64_t semitones = 0;
    if (!Scanner.ReadSignedDecimal(semitones)) return Fail(result, kMsgBadParameter);
    // The conversion uses the bend range at this moment; a later change of range does not rescale
    // the stored depth.
    depth = SemitonesToBend(semitones, t.BendRange);
  } else {
    int units = 0;
    if (!ReadNumberOrFail(units, result)) return;
    depth = units;
  }
  // The depth is held to 0..8192, the distance from the bend centre to either end.
  if (ClampParam(0, 8192, depth, result.Message)) result.Warning = true;
  t.LfoDepth = static_cast<int>(depth);

  if (!CommaOrFail(result)) return;
  int64_t period = ReadTrackLength(t, starOnly);
  if (ClampParam(1, kIntMax, period, result.Message)) result.Warning = true;
  // The period sizes the wave table, so a period above MaxTableTicks is refused rather than
  // clamped.
  if (period > MaxTableTicks) return Fail(result, kMsgLfoPeriodTooLong);
  t.LfoPeriod = static_cast<int>(period);

  // One bend offset per tick of a cycle; the wave first falls below the centre.
  std::vector<int32_t> wave(static_cast<size_t>(period));
  // Example: period 4, depth 100 gives the sines of 0, 90, 180 and 270 degrees negated and
  // truncated: 0, -100, 0, 100.
  for (size_t i = 0; i < wave.size(); ++i) {
    wave[i] = static_cast<int32_t>(
        -std::trunc(std::sin(2.0 * static_cast<double>(i) * std::numbers::pi / static_cast<double>(period)) *
                    t.LfoDepth));
  }

  if (!CommaOrFail(result)) return;
  int phase = 0;
  if (!ReadNumberOrFail(phase, result)) return;
  if (ClampParam(0, static_cast<int64_t>(wave.size()), phase, result.Message)) result.Warning = true;
  // The phase is clamped to 0..period, and a full period rotates back to the start; phase 1 turns
  // the example into -100, 0, 100, 0.
  std::rotate(wave.begin(), wave.begin() + phase, wave.end());
  // Type, delay and depth are already stored if a later read fails; the wave is replaced only
  // after every field is read.
  t.LfoWave.Clear();
  for (const int32_t value : wave) t.LfoWave.Add(value);
  result.Ok = true;
}

void TCompiler::DoLfoSwitch(std::string_view word, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  if (!track) return;
  // "@M" turns the LFO on, "@MS" off.
  track->LfoOn = word == "@M";
  result.Ok = true;
}

void TCompiler::DoLfoStep(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  int step = 0;
  if (!track || !ReadClamped(1, kIntMax, step, result)) return;
  // The tick interval between the bend events WriteBendLfo writes.
  track->LfoStep = step;
  result.Ok = true;
}

void TCompiler::DoEnvelopeSet(std::string_view, TFuncResult& result) {
  TTrackListItem* current = CurrentTrackOr(result);
  if (!current) return;
  TTrackListItem& t = *current;
  // Cleared first, so a failed read leaves only the segments read before it.
  t.Envelope.Clear();
  int64_t offset = 0;  // the running end value of the ramps so far
  auto add = [&](int64_t value) {
    t.Envelope.Add(static_cast<int32_t>(std::clamp<int64_t>(value, -kIntMax, kIntMax)));
  };
  // Each item is "length,change" and ramps from the end value so far. Example: "4,8" adds 0, 2, 4,
  // 6 and then the final 8.
  do {
    bool starOnly = false;
    int64_t duration = ReadTrackLength(t, starOnly);
    if (ClampParam(0, kIntMax, duration, result.Message)) result.Warning = true;
    if (!CommaOrFail(result)) return;
    int change = 0;
    if (!ReadNumberOrFail(change, result)) return;
    if (duration > 0) {
      // The table holds one entry per tick after the chain's start, plus the final value.
      if (t.Envelope.Count() + duration > int64_t{MaxTableTicks} + 1) return Fail(result, kMsgEnvelopeTooLong);
      for (int64_t f = 0; f < duration; ++f)
        add(offset + static_cast<int64_t>(std::trunc(static_cast<double>(change) / static_cast<double>(duration) *
                                                     static_cast<double>(f))));
      offset += change;
      add(offset);
    } else {  // a jump: the last value is replaced
      // With zero length, e.g. "0,20" after the example above, the final 8 becomes 28: a jump with
      // no ramp. On an empty table the value is just added.
      if (t.Envelope.Count() > 0) t.Envelope.Delete(t.Envelope.Count() - 1);
      offset += change;
      add(offset);
    }
  } while (Scanner.TakeChar(','));
  result.Ok = true;
}

void TCompiler::DoEnvelopeSwitch(std::string_view word, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  if (!track) return;
  // "@X" turns the envelope on, "@XS" off.
  track->EnvOn = word == "@X";
  result.Ok = true;
}

void TCompiler::DoEnvelopeStep(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  int step = 0;
  if (!track || !ReadClamped(1, kIntMax, step, result)) return;
  // ApplyEnvelope writes an expression value only at ticks that are multiples of this step, plus
  // the table's last entry.
  track->EnvStep = step;
  result.Ok = true;
}

void TCompiler::DoEnvelopeResolution(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  int resolution = 0;
  if (!track || !ReadClamped(1, 127, resolution, result)) return;
  // ApplyEnvelope writes the top of each block of this many expression values: with 8, a level of
  // 20 becomes 23.
  track->EnvResolution = resolution;
  result.Ok = true;
}
