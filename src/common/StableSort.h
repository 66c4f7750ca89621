// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace pelorund {

/// Sorts `items` by the 64-bit key `keyOf` gives each, keeping the order of items with equal keys.
/// A least-significant-digit radix sort over the keys' offsets from the smallest, 11 bits a pass
/// and only as many passes as the range of the keys needs (two below four million): linear, where
/// a comparison sort of long event lists spends most of a compile or an import. Each key is read
/// once, so a key behind a pointer costs one trip to memory.
template <class T, class KeyOf>
void StableSortByKey(std::vector<T>& items, KeyOf keyOf) {
  struct TKeyed {
    uint64_t Key;
    size_t Index;
  };
  std::vector<TKeyed> from(items.size());
  bool sorted = true;
  int64_t lowest = 0;
  int64_t highest = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const int64_t key = keyOf(items[i]);
    if (i == 0) lowest = highest = key;
    sorted = sorted && key >= highest;
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
    from[i] = {static_cast<uint64_t>(key), i};
  }
  if (sorted) return;
  const uint64_t range = static_cast<uint64_t>(highest) - static_cast<uint64_t>(lowest);
  for (TKeyed& item : from) item.Key -= static_cast<uint64_t>(lowest);

  std::vector<TKeyed> to(items.size());
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t{1} << kBits;
  for (int shift = 0; shift < 64 && (range >> shift) != 0; shift += kBits) {
    std::array<size_t, kBuckets> start{};
    for (const TKeyed& item : from) ++start[(item.Key >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& slot : start) sum += std::exchange(slot, sum);
    for (const TKeyed& item : from) to[start[(item.Key >> shift) & (kBuckets - 1)]++] = item;
    from.swap(to);
  }
  std::vector<T> result;
  result.reserve(items.size());
  for (const TKeyed& item : from) result.push_back(std::move(items[item.Index]));
  items = std::move(result);
}

}  // namespace pelorund
