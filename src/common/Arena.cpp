// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Arena.h"

#include "common/Pages.h"

namespace pelorund {

void* TArena::NewBlock(size_t size) {
  // Not make_unique, which would zero the block (emscripten's libc++ lacks make_unique_for_overwrite).
  const size_t blockSize = std::max(size, kBlockSize);
  std::unique_ptr<std::byte[]> block(new std::byte[blockSize]);
  // An arena that fills a block will most likely fill the next: its pages are mapped in one call.
  // A first block is left to fault page by page, for many arenas hold a few objects only.
  if (!blocks_.empty()) PrefaultForWriting(block.get(), blockSize);
  blocks_.push_back(std::move(block));
  used_ = size;
  return blocks_.back().get();
}

}  // namespace pelorund
