// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelorund {

/// Sorts `items` by the 64-bit key `keyOf` gives each, keeping the order of items with equal keys.
/// A least-significant-digit radix sort over the keys' offsets from the smallest, 11 bits a pass
/// and only as many passes as the range of the keys needs (two below four million): linear, where
/// a comparison sort of long event lists spends most of a compile or an import. Small plain values
/// move themselves from pass to pass; anything else moves as a key and an index, so a key behind a
/// pointer costs one trip to memory.
template <class T, class KeyOf>
void StableSortByKey(std::vector<T>& items, KeyOf keyOf) {
  // Lists are mostly built in order already: finding that out is one cheap read of them.
  if (std::is_sorted(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); }))
    return;
  int64_t lowest = keyOf(items.front());
  int64_t highest = lowest;
  for (const T& item : items) {
    const int64_t key = keyOf(item);
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
  }
  const uint64_t range = static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest);

  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  // One LSD pass per digit, from `from` into `to`, then the two trade places.
  auto passes = [&](auto& from, auto& to, auto digitKey) {
    for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += kBits) {
      std::array<size_t, kBuckets> start{};
      for (const auto& item : from) ++start[(digitKey(item) >> shift) & (kBuckets - 1)];
      size_t sum = 0;
      for (size_t& slot : start) sum += std::exchange(slot, sum);
      for (const auto& item : from) to[start[(digitKey(item) >> shift) & (kBuckets - 1)]++] = item;
      from.swap(to);
    }
  };

  if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= 16) {
    std::vector<T> spare(items.size());
    passes(items, spare, [&](const T& item) {
      return static_cast<uint64_t>(keyOf(item)) - static_cast<uint64_t>(lowest);
    });
  } else {
    struct TKeyed {
      uint64_t Key;
      size_t Index;
    };
    std::vector<TKeyed> from(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      from[i] = {static_cast<uint64_t>(keyOf(items[i])) - static_cast<uint64_t>(lowest), i};
    std::vector<TKeyed> to(items.size());
    passes(from, to, [](const TKeyed& item) { return item.Key; });
    std::vector<T> result;
    result.reserve(items.size());
    for (const TKeyed& item : from) result.push_back(std::move(items[item.Index]));
    items = std::move(result);
  }
}

}  // namespace pelorund
