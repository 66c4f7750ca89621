// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pelorund {

void PrefaultForWriting(void* begin, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // A few pages are not worth the call, and a short string may lie on the stack.
  if (bytes < 16 * 1024) return;
  const auto start = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(begin) + bytes;
  // Kernels before 5.14 answer EINVAL, and the pages then fault one by one as before.
  (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace pelorund
