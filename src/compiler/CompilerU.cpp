// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/CompilerU.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <span>
#include <unordered_map>

#include "common/Cp932.h"
#include "common/FileUtils.h"
#include "common/SourceText.h"
#include "compiler/CompilerMessages.h"

namespace {

// Commands between two looks at the cancel flag.
constexpr int64_t kCancelPollMask = 0xFF;

std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

}  // namespace

TCompiler::TCompiler(const std::filesystem::path& chordIniFile) : Now(LocalDateTime) {
  RegisterNoteCommands();
  RegisterParameterCommands();
  RegisterAtCommands();
  RegisterDirectives();
  RegisterFlowCommands();
  RegisterLfoEnvelopeCommands();
  RegisterPresetCommands();
  if (!chordIniFile.empty()) ChordIni.LoadFromFile(chordIniFile);
  ChordIni.SetCaseSensitive(true);  // chord names are case-sensitive: "M7" is not "m7"
}

bool TCompiler::LoadSource(const std::filesystem::path& fileName) {
  const std::optional<std::string> bytes = pelorund::ReadSourceFile(fileName);
  if (!bytes) return false;
  SetSource(pelorund::NormalizeLineEnds(*bytes));
  return true;
}

void TCompiler::RegisterFamily(std::span<const TCommandEntry> family) {
  // The families' tables are static: a handler refers to its line there. With the compiler that
  // is two pointers, which the function object holds without a heap block of its own.
  for (const TCommandEntry& entry : family) {
    RegisterHandler(entry.Name, [&entry, this](std::string_view word, TFuncResult& result) {
      (this->*entry.Handler)(word, result);
    });
  }
}

std::string_view TCompiler::LongCommandKey(std::string_view word) {
  if (word.size() == 1) return key_.assign({'*', word[0]});  // a percussion letter
  key_ = pelorund::UpperAscii(word);
  return key_;
}

void TCompiler::LogLine(std::string_view kind, std::string_view word, TFuncResult& result) {
  Scanner.GetPosition(result.Column, result.Row);
  std::string line(kind);
  line += "[Y" + std::to_string(result.Row) + ",X" + std::to_string(result.Column) + "]: ";
  line += kLogOpenBracket;
  line += word;
  line += kLogCloseBracket;
  line += " : ";
  line += result.Message;
  result.Message = line;
  Log.push_back(line);
}

bool TCompiler::FailOnLimits(TFuncResult& result) {
  bool timeOk = Smf.EndTick <= MaxTick;
  if (CurrentTrack < Tracks.Count()) {
    const int64_t tick = Tracks.Items[static_cast<size_t>(CurrentTrack)]->Tick;
    timeOk = timeOk && tick <= MaxTick && tick >= -MaxTick;
  }
  if (!timeOk) {
    result.Ok = false;
    result.Message = kMsgTimeOutOfRange;
  } else if (Smf.Count() > MaxEvents) {
    result.Ok = false;
    result.Message = kMsgTooManyEvents;
  } else if (Smf.SizeBound() > MaxSmfBytes) {
    result.Ok = false;
    result.Message = kMsgSmfTooLarge;
  }
  return result.Ok;
}

void TCompiler::Run(TFuncResult& result) {
  if (!RunCommands(result)) return;
  SmfImage = Smf.SaveToBytes();
  SmfSize = SmfImage.size();
  if (SourceMap != nullptr) SourceMap->Resolve(Smf);
  LogEnd(result);
}

void TCompiler::LogEnd(TFuncResult& result) {
  result.Message = std::string(kLogEnd) + Now();
  Log.push_back(result.Message);
}

bool TCompiler::RunCommands(TFuncResult& result) {
  result.Warning = false;
  Cancelled = false;
  bool anyWarning = false;
  Log.clear();
  SmfImage.clear();
  SmfSize = 0;
  Log.push_back("[Pelorund] " + Now());

  // A source byte gives one or two events: one reservation spares the list's regrowth. Pages of
  // it that are never written are never touched.
  Smf.Reserve(std::min(Scanner.Size() * 2, MaxEvents + 1));
  int64_t commands = 0;
  // Warnings past the first few of a kind (command word and message) are only counted.
  std::unordered_map<std::string, int64_t> warningsOfKind;
  int64_t omittedWarnings = 0;
  std::string lastWarningWord;
  std::string lastWarningMessage;
  int64_t* lastWarningCount = nullptr;
  auto logOmitted = [&] {
    if (omittedWarnings > 0)
      Log.push_back(std::string(kLogOmittedBefore) + std::to_string(omittedWarnings) + std::string(kLogOmittedAfter));
  };
  for (std::string_view word = Scanner.NextCommand(); !word.empty(); word = Scanner.NextCommand()) {
    commandStart_ = Scanner.Cursor - word.size();
    if ((commands & kCancelPollMask) == 0 && Cancel != nullptr && Cancel->load(std::memory_order_relaxed)) {
      Cancelled = true;
      result.Ok = false;
      result.Message = kMsgCancelled;
      return false;
    }
    // Blanks and comments cost reading but are no commands: both are bounded, with one message.
    if (++commands > MaxCommands || Scanner.BytesRead() > MaxBytesRead) {
      result.Ok = false;
      result.Message = kMsgTooManyCommands;
    } else {
      const std::string_view key = CommandKey(word);
      // A note letter, most of a song, is played without the table: a call through it is an
      // indirect one, which the processor mispredicts wherever notes and other commands alternate.
      if (IsNoteLetter(key)) {
        LetterNote(key[0] - 'A', result);
      } else {
        CallFunc(key, result);
      }
      if (result.Ok) CheckLimits(result);
    }
    if (!result.Ok) {
      if (SourceMap != nullptr) SourceMap->Error = TSourceRange{commandStart_, Scanner.Cursor};
      logOmitted();
      LogLine(kLogError, word, result);
      return false;
    }
    if (result.Warning) {
      result.Warning = false;
      anyWarning = true;
      // A runaway loop repeats one warning: the kind of the last one is kept at hand.
      const std::string_view message = std::string_view(result.Message).substr(0, result.Message.find("  "));
      if (word != lastWarningWord || message != lastWarningMessage) {
        lastWarningWord = word;
        lastWarningMessage = message;
        lastWarningCount = &warningsOfKind[std::string(CommandKey(word)).append(1, '\0').append(lastWarningMessage)];
      }
      if (++*lastWarningCount > MaxWarningsPerKind) {
        ++omittedWarnings;
        continue;
      }
      if (SourceMap != nullptr) SourceMap->Warnings.push_back({commandStart_, Scanner.Cursor});
      LogLine(kLogWarning, word, result);
    }
  }

  logOmitted();
  FinishTracks();
  result.Warning = anyWarning;
  return true;
}

void TCompiler::Compile(const std::filesystem::path& smfFile, TFuncResult& result,
                        const std::filesystem::path& logFile) {
  // Two outputs that are one file, or one that cannot be written, stop the compile before it runs.
  pelorund::TFileRoles roles;
  roles.Output(smfFile, "MIDI file");
  if (!logFile.empty()) roles.Output(logFile, "log");
  roles.Check();

  const bool compiled = RunCommands(result);
  if (compiled) LogEnd(result);
  std::vector<pelorund::TFileWrite> files;
  // The file is made as it is written, never whole in memory.
  if (compiled && Smf.Count() > 0)
    files.push_back({smfFile, [this](pelorund::TReplacingFile& file) { SmfSize = Smf.SaveTo(file); }});
  const std::string log = logFile.empty() ? std::string() : LogText();
  if (!logFile.empty()) files.push_back({logFile, log});
  pelorund::WriteFilesTogether(files, pelorund::TFileKind::Generated);  // both or neither
  if (compiled && SourceMap != nullptr) SourceMap->Resolve(Smf);
}

std::string TCompiler::LogText() const {
  std::string text;
  for (const std::string& line : Log) text += line + "\r\n";
  return text;
}

bool TCompiler::ClampParam(int64_t min, int64_t max, int64_t& value, std::string& message) {
  const int64_t old = value;
  value = std::max(min, std::min(value, max));
  if (value == old) return false;
  message = std::string(kMsgValueChanged) + "  " + std::to_string(old) + "  ->  " + std::to_string(value);
  return true;
}

bool TCompiler::ClampParam(int64_t min, int64_t max, int& value, std::string& message) {
  int64_t wide = value;
  const bool changed = ClampParam(min, max, wide, message);
  value = static_cast<int>(wide);  // within min..max, which callers keep in the 32-bit range
  return changed;
}

void TCompiler::Fail(TFuncResult& result, std::string_view message) {
  result.Ok = false;
  result.Message = message;
}

bool TCompiler::ReadNumberOrFail(int& value, TFuncResult& result) {
  if (Scanner.ReadSignedNumber(value)) return true;
  Fail(result, kMsgBadParameter);
  return false;
}

bool TCompiler::ReadClamped(int64_t min, int64_t max, int& value, TFuncResult& result) {
  if (!ReadNumberOrFail(value, result)) return false;
  if (ClampParam(min, max, value, result.Message)) result.Warning = true;
  return true;
}

bool TCompiler::CommaOrFail(TFuncResult& result) {
  if (Scanner.TakeChar(',')) return true;
  Fail(result, kMsgBadParameter);
  return false;
}

int64_t TCompiler::ReadTrackLength(const TTrackListItem& track, bool& starOnly) {
  return Scanner.ReadLength(Tracks.TimeBase, track.Length.GetValue(), track.LastStep, starOnly);
}

int64_t TCompiler::SemitonesToBend(int64_t tenThousandths, int bendRange) {
  const double bend = std::nearbyint(8192.0 / bendRange * (static_cast<double>(tenThousandths) / 10000.0));
  return static_cast<int64_t>(std::clamp(bend, -1e12, 1e12));  // far beyond any 14-bit value
}

void TCompiler::FinishTracks() {
  int64_t end = 0;
  if (Tracks.Count() > 0) {
    Tracks.Sync();
    end = Smf.EndTick;
    for (const auto& track : Tracks.Items) {
      end = std::max(end, track->Tick);
      // A final tie leaves its key sounding: release it at the common end.
      if (track->Tied && track->PrevKey >= 1 && track->PrevKey <= 127)
        Smf.AddNoteOff(track->Tick, track->Channel, track->PrevKey);
    }
  }
  Smf.EndTick = end;
}

