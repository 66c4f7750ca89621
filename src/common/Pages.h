// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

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

/// For a vector filled by push_back: when it is full, moves it into one twice as large (and of at
/// least `smallest` items) whose pages are mapped before the move, which would otherwise fault a
/// page at a time; then maps ahead as PrefaultNext. Returns the size below which the list has room
/// and mapped pages.
template <class List>
size_t PrepareForAppending(List& list, size_t smallest) {
  if (list.size() == list.capacity()) {
    List larger;
    larger.reserve(std::max(smallest, list.capacity() * 2));
    PrefaultForWriting(larger.data(), list.size() * sizeof(typename List::value_type));
    larger.insert(larger.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    list.swap(larger);
  }
  return PrefaultNext(list);
}

}  // namespace pelorund
