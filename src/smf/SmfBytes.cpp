// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "smf/SmfBytes.h"

#include <cstdio>

namespace pelorund {

// ReadSlice checks the length first, so BigEndianAt's precondition holds; on failure `value` is
// left untouched and the position sits at the end.
bool TByteReader::ReadBigEndian(int bytes, uint32_t& value) {
  std::span<const uint8_t> slice;
  if (!ReadSlice(static_cast<uint64_t>(bytes), slice)) return false;
  value = BigEndianAt(slice, 0, bytes);
  return true;
}

bool TByteReader::ReadBig16(uint16_t& value) {
  uint32_t wide = 0;
  if (!ReadBigEndian(2, wide)) return false;
  value = static_cast<uint16_t>(wide);
  return true;
}

bool TByteReader::ReadLongVarLen(uint32_t& value, int* length) {
  value = 0;
  int taken = 0;
  uint8_t byte = 0;
  do {
    if (!ReadByte(byte)) return false;
    ++taken;
    // Each byte adds seven bits, most significant group first: 81 00 gives 128. Groups beyond 32
    // bits shift out the top.
    value = (value << 7) | (byte & 0x7Fu);  // 32 bits wide: longer quantities wrap
  } while ((byte & 0x80) != 0);
  if (length) *length = taken;
  return true;
}

bool TByteReader::ReadSlice(uint64_t count, std::span<const uint8_t>& slice) {
  // A count past the end fails without reading anything, even a huge declared length, and moves to
  // the end so every later read fails as well.
  if (count > Remaining()) {
    position_ = bytes_.size();
    return false;
  }
  slice = bytes_.subspan(position_, static_cast<size_t>(count));
  position_ += static_cast<size_t>(count);
  return true;
}

bool TByteReader::ReadSlice(uint64_t count, std::string_view& slice) {
  std::span<const uint8_t> bytes;
  if (!ReadSlice(count, bytes)) return false;
  slice = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

bool TByteReader::Skip(uint64_t count) {
  std::span<const uint8_t> ignored;
  return ReadSlice(count, ignored);
}

// Shifts in one byte at a time: 01 E0 read as two bytes gives 480.
uint32_t BigEndianAt(std::span<const uint8_t> data, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | data[at + static_cast<size_t>(i)];
  return value;
}

void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  // With `bytes` of 4, the value 0x1234 appends 00 00 12 34.
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

size_t PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  // Four bytes are enough, since PutVarLenAt keeps only 28 bits.
  uint8_t bytes[4];
  const size_t count = PutVarLenAt(bytes, value);
  out.insert(out.end(), bytes, bytes + count);
  return count;
}

std::string DivisionDefect(uint16_t division) {
  if (division == 0) return "declares a time base of 0 ticks per quarter note";
  // A nonzero division with the top bit clear counts ticks per quarter note and has no defect.
  if ((division & 0x8000) == 0) return {};
  char text[96];
  std::snprintf(text, sizeof text, "counts time in SMPTE frames (division %04X), not in ticks per quarter note", division);
  return text;
}

}  // namespace pelorund
