// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The byte layer: variable-length quantities both ways, big-endian numbers, and reads that stop
// at the end of the data.
#include "smf/SmfBytes.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using pelorund::TByteReader;

TEST(SmfBytes, VarLenRoundTripsAndReportsItsLength) {
  struct {
    uint32_t value;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, std::string("\x81\x00", 2)},
      {0x3FFF, "\xFF\x7F"},
      {0x200000, std::string("\x81\x80\x80\x00", 4)},
      {0x0FFFFFFF, "\xFF\xFF\xFF\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<uint8_t> out;
    // PutVarLen returns the number of bytes it wrote.
    EXPECT_EQ(c.bytes.size(), pelorund::PutVarLen(out, c.value));
    EXPECT_EQ(c.bytes, std::string(out.begin(), out.end()));
    TByteReader in(c.bytes);
    // value starts at 1, so a read that left it untouched would fail the case for 0.
    uint32_t value = 1;
    int length = 0;
    ASSERT_TRUE(in.ReadVarLen(value, &length));
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(static_cast<int>(c.bytes.size()), length);
  }
  // Both bytes have the continuation bit set, so the quantity never ends. The read fails and
  // leaves the reader at the end.
  TByteReader cut(std::string_view("\x81\x82"));
  uint32_t value = 0;
  EXPECT_FALSE(cut.ReadVarLen(value));
  EXPECT_TRUE(cut.AtEnd());
}

TEST(SmfBytes, BigEndianNumbersBothWays) {
  std::vector<uint8_t> out;
  pelorund::PutBigEndian(out, 0x0123, 2);
  pelorund::PutBigEndian(out, 0x07A120, 3);
  pelorund::PutBigEndian(out, 0xDEADBEEF, 4);
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0x23, 0x07, 0xA1, 0x20, 0xDE, 0xAD, 0xBE, 0xEF}), out);

  TByteReader in{std::span<const uint8_t>(out)};
  uint16_t word = 0;
  uint32_t three = 0;
  uint32_t four = 0;
  // The && stops at the first failed read, so the ASSERT also names the read that failed.
  ASSERT_TRUE(in.ReadBig16(word) && in.ReadBigEndian(3, three) && in.ReadBig32(four));
  EXPECT_EQ(0x0123, word);
  EXPECT_EQ(0x07A120u, three);
  EXPECT_EQ(0xDEADBEEFu, four);
  // All nine bytes have been read by now, so no two-byte read fits.
  EXPECT_FALSE(in.ReadBig16(word));
}

TEST(SmfBytes, AReadThatDoesNotFitFailsAtTheEnd) {
  const std::string_view data("\x01\x02\x03", 3);
  TByteReader in(data, 1);
  std::string_view slice;
  EXPECT_FALSE(in.ReadSlice(3, slice));
  // The failed slice leaves the reader at the end of the data, not where it was before.
  EXPECT_EQ(3u, in.Position());
  in.Seek(0);
  ASSERT_TRUE(in.ReadSlice(2, slice));
  EXPECT_EQ(data.substr(0, 2), slice);
  // StepBack goes back one byte from position 2, so the next byte read is the second one, 2.
  in.StepBack();
  uint8_t byte = 0;
  ASSERT_TRUE(in.ReadByte(byte));
  EXPECT_EQ(2, byte);
  // A skip far past the end fails, and the failed ReadByte after it shows the reader ended up at
  // the end.
  EXPECT_FALSE(in.Skip(uint64_t{1} << 40));
  EXPECT_FALSE(in.ReadByte(byte));
  // A seek past the end stops at the size of the data, 3.
  in.Seek(99);
  EXPECT_EQ(3u, in.Position());
}

}  // namespace
