// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/LoopListU.h"

#include "compiler/CompilerMessages.h"

// Open pushes a loop with Remaining 1, but Close replaces that value on its first arrival.
void TLoopList::Open(size_t position) { Items.push_back(TLoopListItem{1, position, std::nullopt}); }

bool TLoopList::Break(size_t& position) {
  if (Items.empty()) {
    Message = kMsgNoOpenLoop;
    return false;
  }
  const TLoopListItem& loop = Items.back();
  // Exit is set only by Close, so a "|" on the first pass never jumps; Remaining below 1 marks the
  // last pass.
  if (loop.Exit && loop.Remaining < 1) {
    position = *loop.Exit;
    Items.pop_back();
  }
  return true;
}

bool TLoopList::Close(size_t& position, int count) {
  if (Items.empty()) {
    Message = kMsgNoOpenLoop;
    return false;
  }
  TLoopListItem& loop = Items.back();
  if (!loop.Exit) {
    // With "]3", Remaining becomes 2, so two jumps back give three passes; a count of 1 or less
    // pops at once.
    loop.Remaining = count - 1;
    loop.Exit = position;
  }
  if (loop.Remaining < 1) {
    Items.pop_back();
  } else {
    --loop.Remaining;
    position = loop.Start;
  }
  return true;
}
