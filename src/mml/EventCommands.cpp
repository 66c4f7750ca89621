// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Directives for the events the other commands have no word for: a tempo to the microsecond, a
// meta event of any type, a system-exclusive message of any length and a channel message as its
// bytes stand. An imported file that must come back event for event is written with them.
#include <string>
#include <vector>

#include "compiler/CompilerMessages.h"
#include "compiler/CompilerU.h"
#include "smf/SmfBytes.h"

namespace {
constexpr int64_t kMaxMicroseconds = 0xFFFFFF;  // what the three bytes of a tempo event hold
constexpr int kEndOfTrack = 0x2F;               // the writer closes the track itself
}  // namespace

bool TCompiler::ReadByteItems(std::vector<uint8_t>& bytes, bool texts, TFuncResult& result) {
  do {
    if (texts && Scanner.PeekChar('"')) {
      const std::string text = Scanner.ReadQuoted();
      bytes.insert(bytes.end(), text.begin(), text.end());
      continue;
    }
    int value = 0;
    if (!Scanner.ReadSignedHexNumber(value)) {
      Fail(result, kMsgBadParameter);
      return false;
    }
    if (ClampParam(0, 255, value, result.Message)) result.Warning = true;
    bytes.push_back(static_cast<uint8_t>(value));
  } while (Scanner.TakeChar(','));
  return true;
}

void TCompiler::DoTempoMicroseconds(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  int microseconds = 0;
  if (!track || !ReadClamped(1, kMaxMicroseconds, microseconds, result)) return;
  std::vector<uint8_t> data;
  pelorund::PutBigEndian(data, static_cast<uint64_t>(microseconds), 3);
  Smf.AddMeta(track->Tick, 0x51, std::string(data.begin(), data.end()));
  result.Ok = true;
}

void TCompiler::DoMetaEvent(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  int type = 0;
  if (!track || !ReadNumberOrFail(type, result)) return;
  if (type < 0 || type > 0x7F || type == kEndOfTrack) return Fail(result, kMsgBadMetaType);
  std::vector<uint8_t> data;
  // The data are optional: "%META 1" is a meta event of type 1 with no bytes.
  if (Scanner.TakeChar(',') && !ReadByteItems(data, true, result)) return;
  Smf.AddMeta(track->Tick, static_cast<uint8_t>(type), std::string(data.begin(), data.end()));
  result.Ok = true;
}

void TCompiler::DoSysExEvent(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  std::vector<uint8_t> bytes;
  if (!track || !ReadByteItems(bytes, false, result)) return;
  // F0 starts a message, F7 a continuation or escape; the bytes after it are written as given.
  if (bytes.front() != 0xF0 && bytes.front() != 0xF7) return Fail(result, kMsgBadExclusive);
  std::vector<uint8_t> event{bytes.front()};
  pelorund::PutVarLen(event, static_cast<uint32_t>(bytes.size() - 1));
  event.insert(event.end(), bytes.begin() + 1, bytes.end());
  Smf.AddDirect(track->Tick, std::move(event));
  result.Ok = true;
}

void TCompiler::DoChannelMessage(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  std::vector<uint8_t> bytes;
  if (!track || !ReadByteItems(bytes, false, result)) return;
  const uint8_t kind = bytes.front() & 0xF0;
  const size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  const bool wellFormed = bytes.front() >= 0x80 && bytes.front() < 0xF0 && bytes.size() == dataBytes + 1 &&
                          bytes[1] < 0x80 && bytes.back() < 0x80;
  if (!wellFormed) return Fail(result, kMsgBadChannelMessage);
  bytes.front() = static_cast<uint8_t>(kind | track->Channel);  // the track's channel, as for every command
  Smf.AddDirect(track->Tick, std::move(bytes));
  result.Ok = true;
}
