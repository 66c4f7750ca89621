// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Arena.h"

namespace pelorund {

void* TArena::NewBlock(size_t size) {
  // Not make_unique, which would zero the block (emscripten's libc++ lacks make_unique_for_overwrite).
  std::unique_ptr<std::byte[]> block(new std::byte[std::max(size, kBlockSize)]);
  blocks_.push_back(std::move(block));
  used_ = size;
  return blocks_.back().get();
}

}  // namespace pelorund
