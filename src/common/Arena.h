// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pelorund {

/// Memory for many small objects, handed out in order from blocks of 64 KiB and freed together:
/// a file's hundreds of thousands of events cost a few allocations instead of one each. Objects
/// are built with Make and must be destroyed by their owner before Release.
class TArena {
 public:
  template <class T, class... Args>
  T* Make(Args&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  /// Frees every block.
  void Release() {
    blocks_.clear();
    used_ = kBlockSize;
  }

 private:
  static constexpr size_t kBlockSize = 64 * 1024;

  void* Allocate(size_t size, size_t align) {
    // Before the first block, `used_` says the block is full, so the first call takes a new one.
    const size_t start = (used_ + align - 1) & ~(align - 1);  // align is a power of two
    if (start + size > kBlockSize) return NewBlock(size);
    used_ = start + size;
    return blocks_.back().get() + start;
  }

  // Starts a new block (larger for an object larger than a block) with the object at its start.
  // Out of line, so that Allocate stays small enough to be inlined where events are made.
  void* NewBlock(size_t size);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t used_ = kBlockSize;  // of the last block; a full "block" before the first
};

}  // namespace pelorund
