// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/IniFile.h"
#include "compiler/CompilerMessages.h"
#include "compiler/FuncListU.h"
#include "compiler/IntegerListU.h"
#include "compiler/ScannerU.h"
#include "compiler/SourceMapU.h"
#include "compiler/LoopListU.h"
#include "compiler/MacroListU.h"
#include "compiler/TrackListU.h"
#include "smf/SmfU.h"

/// Compiles one MML source into one Standard MIDI File. It is its own command table: the
/// constructor binds every command word to a handler, and the compile loop dispatches the words
/// the scanner yields until the source ends or a handler fails. One compiler serves one compile.
class TCompiler : public TFuncList {
 public:
  /// Reads the chord definitions from `chordIniFile` (a missing file gives none).
  explicit TCompiler(const std::filesystem::path& chordIniFile = {});

  /// Loads a code page 932 source file (its lines re-joined with CR LF after each); false, with
  /// the old text kept, when it cannot be read (then do not compile).
  bool LoadSource(const std::filesystem::path& fileName);
  /// Uses `text` (code page 932 bytes) as the source.
  void SetSource(std::string_view text) { Scanner.SetText(text); }
  /// SetSource, taking the string over rather than copying it.
  void TakeSource(std::string text) { Scanner.TakeText(std::move(text)); }

  /// Compiles in memory: fills Log and, when the source compiled, SmfImage (empty when the song
  /// holds no event). `result.Ok` keeps the caller's value when no command runs.
  void Run(TFuncResult& result);

  /// Run, but writing the SMF (only after a successful compile with events; its size goes to
  /// SmfSize, and SmfImage stays empty) and, when `logFile` is not empty, the log: both or
  /// neither, each replaced atomically. Throws std::runtime_error, before compiling, when the two
  /// are one file or either cannot be written, and after it when writing fails (nothing replaced
  /// then).
  void Compile(const std::filesystem::path& smfFile, TFuncResult& result,
               const std::filesystem::path& logFile = {});

  /// The log as the bytes of the log file: code page 932, every line ended by CR LF.
  [[nodiscard]] std::string LogText() const;

  /// Forces `value` into min..max (min when min > max). When it changed, sets `message` to the
  /// warning text with the old and new value and returns true.
  bool ClampParam(int64_t min, int64_t max, int& value, std::string& message);
  bool ClampParam(int64_t min, int64_t max, int64_t& value, std::string& message);

  // --- compile state (the handlers are members; tests inspect it) ---
  std::vector<std::string> Log;
  TScanner Scanner;
  SmfU::TSmf Smf;
  TLoopList Loops;
  TMacroList Macros;
  TTrackList Tracks;
  int CurrentTrack = 0;
  bool InParallel = false;
  int ParallelVoice = 0;
  int64_t ParallelStart = 0;
  int64_t ParallelEnd = 0;
  bool ParcEnabled = false;
  std::array<bool, 128> ParcDefined{};
  std::array<uint8_t, 128> ParcNote{};
  int Transpose = 0;
  pelorund::TIniFile ChordIni;
  std::vector<std::string> ChordItems;
  TIntegerList ChordIntervals;

  /// The SMF image of the last successful Run.
  std::vector<uint8_t> SmfImage;
  /// The size of the SMF the last Run or Compile made; 0 when it made none.
  uint64_t SmfSize = 0;

  /// The local date and time of the log's banner and end lines ("YYYY/MM/DD HH:MM:SS").
  std::function<std::string()> Now;

  // Limits that keep any source from hanging the compiler or exhausting memory.
  int MaxTrackIndex = 9999;
  int64_t MaxTick = SmfU::kMaxDeltaTime;  // what a delta time of the file can hold
  size_t MaxEvents = 4'000'000;
  int64_t MaxCommands = 50'000'000;
  uint64_t MaxBytesRead = 1'000'000'000;  // source bytes read, each pass of a loop again
  uint64_t MaxSmfBytes = 100'000'000;     // the file, well below the 4 GiB a track's length holds
  int64_t MaxWarningsPerKind = 100;       // log lines for one command word and message
  int MaxTableTicks = 1'000'000;  // the longest LFO period and envelope table

  /// When set, Run records where every note came from (nothing is recorded, and nothing costs, without).
  TSourceMap* SourceMap = nullptr;
  /// When set, Run polls it every few hundred commands and stops once it is true (Cancelled).
  const std::atomic<bool>* Cancel = nullptr;
  /// True when the last Run stopped through Cancel: it failed without a log line, and no SMF was made.
  bool Cancelled = false;
  /// Byte offset of the word of the command being run; after a failed Run, of the one that failed.
  [[nodiscard]] size_t CommandStart() const { return commandStart_; }

 private:
  size_t commandStart_ = 0;
  std::string key_;  // see CommandKey
  // The values of each chord name looked up so far (none for a name the chord file lacks).
  std::unordered_map<std::string, std::vector<int>> chordValues_;
  // Source-map hooks of the note engine: both do nothing without a map.
  void MapNoteOn(int32_t serial) {
    if (SourceMap != nullptr) SourceMap->AddNoteOn(serial, commandStart_, CurrentTrack);
  }
  void MapNoteSpan(int64_t tick, int64_t step) {
    if (SourceMap != nullptr) SourceMap->AddSpan({tick, step, CurrentTrack, commandStart_, Scanner.Cursor});
  }

  using THandlerMethod = void (TCompiler::*)(std::string_view, TFuncResult&);
  /// One line of a command family's table.
  struct TCommandEntry {
    const char* Name;
    THandlerMethod Handler;
  };
  void RegisterFamily(std::span<const TCommandEntry> family);

  // Each command family registers its own table (in the file that holds its handlers).
  void RegisterNoteCommands();
  void RegisterParameterCommands();
  void RegisterAtCommands();
  void RegisterDirectives();
  void RegisterFlowCommands();
  void RegisterLfoEnvelopeCommands();
  void RegisterPresetCommands();

  void FinishTracks();
  /// The table's name for a command word: upper case, or "*" and the letter for a percussion letter.
  /// A one-letter key is a view of static storage; a longer one lives in key_ until the next call.
  std::string_view CommandKey(std::string_view word) {
    if (word.size() == 1) {
      const auto c = static_cast<uint8_t>(word[0]);
      // Percussion letters are looked up before upper-casing, so "k" and "K" can differ.
      if (!(ParcEnabled && c < 128 && ParcDefined[c])) return {&kUpperBytes[c], 1};
    }
    return LongCommandKey(word);
  }
  std::string_view LongCommandKey(std::string_view word);
  // Upper case of every byte, so a one-letter word's key is a view into this table.
  static constexpr std::array<char, 256> kUpperBytes = [] {
    std::array<char, 256> upper{};
    for (int c = 0; c < 256; ++c) upper[static_cast<size_t>(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper;
  }();
  /// Runs the source's commands into Smf and Log (the last run's log and SMF cleared), all but the
  /// log's end line; false when one failed or the run was cancelled.
  bool RunCommands(TFuncResult& result);
  /// The log's end line, which is also the message of a successful compile.
  void LogEnd(TFuncResult& result);
  /// The log line "停止:..." / "注意:..." for the word at the scanner's position.
  void LogLine(std::string_view kind, std::string_view word, TFuncResult& result);
  /// Fails the command when the time or the amount of events left the bounds of a file.
  bool CheckLimits(TFuncResult& result) {
    // Runs after every command: the common case is one look at each bound.
    const int64_t tick = CurrentTrack < Tracks.Count() ? Tracks.Items[static_cast<size_t>(CurrentTrack)]->Tick : 0;
    if (Smf.EndTick <= MaxTick && tick <= MaxTick && tick >= -MaxTick && Smf.Count() <= MaxEvents &&
        Smf.SizeBound() <= MaxSmfBytes)
      return result.Ok;
    return FailOnLimits(result);
  }
  bool FailOnLimits(TFuncResult& result);

  /// The current track, created on demand; fails `result` when the track number is too large.
  TTrackListItem* CurrentTrackOr(TFuncResult& result) {
    if (CurrentTrack <= MaxTrackIndex) return Tracks.GetTrack(CurrentTrack);
    result.Ok = false;
    result.Message = kMsgTrackTooLarge;
    return nullptr;
  }
  /// Sets `result` to a failure with `message`.
  static void Fail(TFuncResult& result, std::string_view message);
  /// Reads a signed decimal number; fails `result` with the parameter message when it is absent.
  bool ReadNumberOrFail(int& value, TFuncResult& result);
  /// Reads a number, forces it into min..max and records a warning in `result` when it changed.
  bool ReadClamped(int64_t min, int64_t max, int& value, TFuncResult& result);
  /// Takes a "," or fails `result` with the parameter message.
  bool CommaOrFail(TFuncResult& result);
  /// A length read with the track's default length and last step.
  int64_t ReadTrackLength(const TTrackListItem& track, bool& starOnly);
  /// Semitones in ten-thousandths as bend units at the track's bend range (rounded, halves to even).
  static int64_t SemitonesToBend(int64_t tenThousandths, int bendRange);

  // The value-command protocol: modifier "?", "!", "+", "-", "=" or none, then a signed number
  // (plus `bias`). `written` receives the value an event carries; nothing for "?".
  bool ReadValueCommand(TValueMemory& holder, TFuncResult& result, std::optional<int>& written, int bias = 0);

  // Notes, rests, chords, and the per-note LFO and envelope (mml/NoteCommands.cpp).
  void DoNoteLetter(std::string_view word, TFuncResult& result);
  void DoNoteNumber(std::string_view word, TFuncResult& result);
  void DoRest(std::string_view word, TFuncResult& result);
  void DoLoneConnectionMark(std::string_view word, TFuncResult& result);
  void LetterNote(int letterIndex, TFuncResult& result);
  /// A command key of a note letter, A to G: Run plays these itself, past the command table.
  static bool IsNoteLetter(std::string_view key) { return key.size() == 1 && key[0] >= 'A' && key[0] <= 'G'; }
  /// Plays `key` on `track`, the current one, with what follows it in the source.
  void PlayNote(TTrackListItem& track, int key, TFuncResult& result);
  /// PlayNote on the current track, created on demand; fails as CurrentTrackOr does.
  void PlayNoteOnCurrentTrack(int key, TFuncResult& result) {
    if (TTrackListItem* track = CurrentTrackOr(result)) PlayNote(*track, key, result);
  }
  bool ReadChord(TTrackListItem& track, TFuncResult& result);
  void UpdatePitchBend(TTrackListItem& track, int64_t tick);
  [[nodiscard]] int PlainBend(const TTrackListItem& track) const;
  /// A bend as written: clamped to 0..16383, in steps of 128 with %BENDRESOLUTION.
  [[nodiscard]] int BendValue(int64_t bend) const {
    const auto value = static_cast<int>(std::clamp<int64_t>(bend, 0, 16383));
    return Tracks.BendResolution ? value / 128 * 128 : value;
  }
  /// The pitch-bend LFO's wave over a note of `step` ticks.
  void WriteBendLfo(TTrackListItem& track, int64_t step);
  void ApplyEnvelope(TTrackListItem& track);

  // Single-letter parameter commands (mml/ParameterCommands.cpp).
  void DoProgram(std::string_view word, TFuncResult& result);
  void DoDetune(std::string_view word, TFuncResult& result);
  void DoControllerValue(std::string_view word, TFuncResult& result);
  void DoOctave(std::string_view word, TFuncResult& result);
  void DoGate(std::string_view word, TFuncResult& result);
  void DoTempo(std::string_view word, TFuncResult& result);
  void DoVelocity(std::string_view word, TFuncResult& result);
  void DoMasterVolume(std::string_view word, TFuncResult& result);
  void DoPitchBend(std::string_view word, TFuncResult& result);
  void DoControllerPair(std::string_view word, TFuncResult& result);
  void DoLength(std::string_view word, TFuncResult& result);
  void DoSystemExclusive(std::string_view word, TFuncResult& result);
  void DoOctaveShift(std::string_view word, TFuncResult& result);

  // @-commands (mml/AtCommands.cpp).
  void DoChannel(std::string_view word, TFuncResult& result);
  void DoKeyShift(std::string_view word, TFuncResult& result);
  void DoGateRatio(std::string_view word, TFuncResult& result);
  void DoBendRange(std::string_view word, TFuncResult& result);
  void DoGlideStep(std::string_view word, TFuncResult& result);
  void DoChordMode(std::string_view word, TFuncResult& result);
  void DoMute(std::string_view word, TFuncResult& result);
  void DoVelocityOffsets(std::string_view word, TFuncResult& result);

  // %-directives and percussion letters (mml/DirectiveCommands.cpp).
  void DoTrack(std::string_view word, TFuncResult& result);
  void DoSync(std::string_view word, TFuncResult& result);
  void DoGateBase(std::string_view word, TFuncResult& result);
  void DoTimeBase(std::string_view word, TFuncResult& result);
  void DoToggle(std::string_view word, TFuncResult& result);
  void DoTranspose(std::string_view word, TFuncResult& result);
  void DoTextEvent(std::string_view word, TFuncResult& result);
  void DoSetPercussion(std::string_view word, TFuncResult& result);
  void DoPercussionMode(std::string_view word, TFuncResult& result);
  void DoPercussionNote(std::string_view word, TFuncResult& result);

  // Events the other commands have no word for (mml/EventCommands.cpp).
  void DoTempoMicroseconds(std::string_view word, TFuncResult& result);
  void DoMetaEvent(std::string_view word, TFuncResult& result);
  void DoSysExEvent(std::string_view word, TFuncResult& result);
  void DoChannelMessage(std::string_view word, TFuncResult& result);
  /// Comma-separated bytes ("$" hex or decimal, each forced into 0..255 with a warning) and, with
  /// `texts`, quoted texts whose bytes count as they stand; fails on an item without digits.
  bool ReadByteItems(std::vector<uint8_t>& bytes, bool texts, TFuncResult& result);

  // Loops, macros, parallel notation (mml/FlowCommands.cpp).
  void DoLoopOpen(std::string_view word, TFuncResult& result);
  void DoLoopBreak(std::string_view word, TFuncResult& result);
  void DoLoopClose(std::string_view word, TFuncResult& result);
  void DoMacro(std::string_view word, TFuncResult& result);
  void DoMacroReturn(std::string_view word, TFuncResult& result);
  void DoParallelVoice(std::string_view word, TFuncResult& result);
  void DoParallelEnd(std::string_view word, TFuncResult& result);

  // LFO and expression envelope (mml/LfoEnvelopeCommands.cpp).
  void DoLfoSet(std::string_view word, TFuncResult& result);
  void DoLfoSwitch(std::string_view word, TFuncResult& result);
  void DoLfoStep(std::string_view word, TFuncResult& result);
  void DoEnvelopeSet(std::string_view word, TFuncResult& result);
  void DoEnvelopeSwitch(std::string_view word, TFuncResult& result);
  void DoEnvelopeStep(std::string_view word, TFuncResult& result);
  void DoEnvelopeResolution(std::string_view word, TFuncResult& result);

  // Fixed device messages (smf/PresetCommands.cpp).
  void DoPreset(std::string_view word, TFuncResult& result);
};
