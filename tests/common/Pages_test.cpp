// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Pages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace pelorund {
namespace {

// Mapping ahead must never change what the memory holds: a wrong kind of advice (one that drops
// the pages) would hand back zeros where the list's events were. Every range is large enough to
// be mapped (ranges below 16 KiB are left alone).
TEST(Pages, PrefaultingKeepsTheContents) {
  std::vector<uint8_t> bytes(512 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> before = bytes;
  const struct {
    size_t start, length;
  } ranges[] = {{0, bytes.size()}, {1, 100'000}, {4095, 20'000}, {300'001, 16 * 1024}, {bytes.size() - 20'000, 20'000}};
  for (const auto& range : ranges) {
    PrefaultForWriting(bytes.data() + range.start, range.length);
    ASSERT_EQ(bytes, before) << "after " << range.start << " + " << range.length;
  }

  // Memory on the stack, which shares its first page with the frames around it.
  std::array<uint8_t, 20'000> onTheStack;
  for (size_t i = 0; i < onTheStack.size(); ++i) onTheStack[i] = static_cast<uint8_t>(i * 5 + 1);
  const std::array<uint8_t, 20'000> stackBefore = onTheStack;
  PrefaultForWriting(onTheStack.data() + 3, onTheStack.size() - 3);
  EXPECT_EQ(onTheStack, stackBefore);
}

TEST(Pages, AGrowingListIsMappedAheadWithinItsCapacity) {
  std::vector<uint64_t> list(1000, 42);
  list.reserve(100'000);
  const size_t mark = PrefaultNext(list);
  EXPECT_GT(mark, list.size());
  EXPECT_LE(mark, list.capacity());
  EXPECT_EQ(list, std::vector<uint64_t>(1000, 42));

  list.shrink_to_fit();  // no room left: nothing ahead to map
  EXPECT_EQ(PrefaultNext(list), list.size());
}

TEST(Pages, AFullListGrowsWithItsItemsKept) {
  std::vector<uint64_t> list;
  for (uint64_t i = 0; i < 50'000; ++i) {
    if (list.size() == list.capacity()) {
      const size_t room = PrepareForAppending(list, 16);
      ASSERT_GT(room, list.size());
      ASSERT_LE(room, list.capacity());
      ASSERT_GE(list.capacity(), 16u);
    }
    list.push_back(i * 3);
  }
  for (uint64_t i = 0; i < list.size(); ++i) ASSERT_EQ(i * 3, list[i]) << i;
}

}  // namespace
}  // namespace pelorund
