// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loops, macros and parallel notation: commands that move the reading position or the time.
#include <algorithm>
#include <limits>

#include "compiler/CompilerMessages.h"
#include "compiler/CompilerU.h"

// Binds each flow symbol to its handler; the compile loop calls the handler registered here when
// it meets the symbol.
void TCompiler::RegisterFlowCommands() {
  static constexpr TCommandEntry kFlowCommands[] = {
      {"[", &TCompiler::DoLoopOpen},       {"|", &TCompiler::DoLoopBreak},
      {"]", &TCompiler::DoLoopClose},      {"$", &TCompiler::DoMacro},
      {";", &TCompiler::DoMacroReturn},    {"/", &TCompiler::DoParallelVoice},
      {":", &TCompiler::DoParallelEnd},
  };
  RegisterFamily(kFlowCommands);
}

void TCompiler::DoLoopOpen(std::string_view, TFuncResult& result) {
  // The loop stack gets the reading position just past "["; Break and Close later hand back the
  // positions the scanner continues from.
  Loops.Open(Scanner.Cursor);
  result.Ok = true;
}

void TCompiler::DoLoopBreak(std::string_view, TFuncResult& result) {
  size_t position = Scanner.Cursor;
  // Break may rewrite the position, and the scanner jumps to whatever comes back, on failure as
  // well as on success.
  result.Ok = Loops.Break(position);
  Scanner.JumpTo(position);
  if (!result.Ok) result.Message = Loops.Message;
}

void TCompiler::DoLoopClose(std::string_view, TFuncResult& result) {
  int count = 0;
  // The count is read and checked at every arrival, but only the first arrival uses it.
  if (!ReadClamped(2, std::numeric_limits<int32_t>::max(), count, result)) return;
  size_t position = Scanner.Cursor;
  // Close gets the count and the current position; the scanner then reads on from the position
  // Close leaves in it.
  result.Ok = Loops.Close(position, count);
  Scanner.JumpTo(position);
  if (!result.Ok) result.Message = Loops.Message;
}

void TCompiler::DoMacro(std::string_view, TFuncResult& result) {
  const std::string name = Scanner.ReadWord();
  if (name.empty()) return Fail(result, kMsgMacroNameMissing);
  // "$name=" defines a macro; "$name" with no "=" calls it.
  if (Scanner.TakeChar('=')) {
    // The definition records the position just after "=" as the start of the body.
    result.Ok = Macros.Define(Scanner.Cursor, name);
    if (!result.Ok) {
      result.Message = Macros.Message;
      return;
    }
    // The body is compiled at each call, in the state of that moment.
    Scanner.SkipToSemicolon();
    return;
  }
  size_t position = Scanner.Cursor;
  // Jump replaces the position with the one the call continues from; an unknown name fails with
  // the macro list's message.
  result.Ok = Macros.Jump(position, name);
  Scanner.JumpTo(position);
  if (!result.Ok) result.Message = Macros.Message;
}

void TCompiler::DoMacroReturn(std::string_view, TFuncResult& result) {
  size_t position = Scanner.Cursor;
  // ";" hands the position back to the macro list, which decides where reading continues.
  result.Ok = Macros.JumpBack(position);
  Scanner.JumpTo(position);
  if (!result.Ok) result.Message = Macros.Message;
}

void TCompiler::DoParallelVoice(std::string_view, TFuncResult& result) {
  TTrackListItem* track = CurrentTrackOr(result);
  if (!track) return;
  // The first "/" opens the block: the track's time becomes both the start every later voice
  // returns to and the running end.
  if (!InParallel) {
    InParallel = true;
    ParallelStart = track->Tick;
    ParallelEnd = track->Tick;
    ParallelVoice = 1;
  } else {
    // Each later "/" records how far the finished voice reached, then rewinds the track. For
    // example, start 0, voice 1 ends at 96, voice 2 at 48: the end stays 96.
    ParallelEnd = std::max(ParallelEnd, track->Tick);
    track->Tick = ParallelStart;
    ++ParallelVoice;
  }
  result.Ok = true;
}

void TCompiler::DoParallelEnd(std::string_view, TFuncResult& result) {
  // Cleared before the check, so a stray ":" still leaves the voice count reset.
  ParallelVoice = 0;
  if (!InParallel) return Fail(result, kMsgNoOpenParallel);
  TTrackListItem* track = CurrentTrackOr(result);
  if (!track) return;
  // The last voice counts too, and time continues from the longest voice: in the example above,
  // ":" after a voice ending at 48 puts the track at 96.
  ParallelEnd = std::max(ParallelEnd, track->Tick);
  track->Tick = ParallelEnd;
  // Only after this can %TRACK change track again.
  InParallel = false;
  result.Ok = true;
}
