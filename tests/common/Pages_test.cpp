// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelorund {
namespace {

// Mapping ahead must never change what the memory holds: a wrong kind of advice (one that drops
// the pages) would hand back zeros where the list's events were.
TEST(Pages, PrefaultingKeepsTheContents) {
  std::vector<uint8_t> bytes(512 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> before = bytes;
  const struct {
    size_t start, length;
  } ranges[] = {{0, bytes.size()}, {1, 100'000}, {4095, 4097}, {300'001, 17}, {0, 0}, {bytes.size() - 20'000, 20'000}};
  for (const auto& range : ranges) {
    PrefaultForWriting(bytes.data() + range.start, range.length);
    ASSERT_EQ(bytes, before) << "after " << range.start << " + " << range.length;
  }

  std::string onTheStack = "a short string";
  PrefaultForWriting(onTheStack.data(), onTheStack.capacity());
  EXPECT_EQ(onTheStack, "a short string");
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

}  // namespace
}  // namespace pelorund
