// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>

namespace pelorund {

/// Maps the fresh pages under [begin, begin + bytes) for writing in one call. Otherwise each page
/// costs a fault of its own when it is first written, twice what mapping it in a batch costs, and
/// a long compile's lists take hundreds of pages. Only a hint: the contents stay as they are, the
/// memory must be the caller's, and where the system cannot do it nothing happens.
void PrefaultForWriting(void* begin, size_t bytes);

/// How far ahead a growing list is mapped: far enough that the call is rare, near enough that a
/// list reserved for the worst case is not mapped where it is never written.
inline constexpr size_t kPrefaultStep = 64 * 1024;

/// For a vector or string filled within its reserved capacity: maps the next kPrefaultStep bytes
/// (or fewer, up to the capacity) past its end. Returns the size up to which they are mapped.
template <class List>
size_t PrefaultNext(List& list) {
  using Item = typename List::value_type;
  const size_t size = list.size();
  const size_t end = std::min(list.capacity(), size + kPrefaultStep / sizeof(Item));
  PrefaultForWriting(list.data() + size, (end - size) * sizeof(Item));
  return end;
}

}  // namespace pelorund
