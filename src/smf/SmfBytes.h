// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The byte layer of Standard MIDI Files, shared by the writer, the playback reader and the
/// importer: checked reads over a span, big-endian numbers and variable-length quantities.
namespace pelorund {

/// Checked reads over a byte span. A read that does not fit fails and leaves the position at the
/// end, so a reader can never run past its data.
class TByteReader {
 public:
  explicit TByteReader(std::span<const uint8_t> bytes, size_t position = 0) : bytes_(bytes) { Seek(position); }
  /// The bytes of a string (a file read whole).
  explicit TByteReader(std::string_view bytes, size_t position = 0)
      : TByteReader(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), position) {}

  [[nodiscard]] size_t Position() const { return position_; }
  [[nodiscard]] size_t Size() const { return bytes_.size(); }
  [[nodiscard]] size_t Remaining() const { return bytes_.size() - position_; }
  [[nodiscard]] bool AtEnd() const { return position_ >= bytes_.size(); }
  /// Moves to `position`, or to the end when that lies beyond it.
  void Seek(uint64_t position) {
    position_ = position < bytes_.size() ? static_cast<size_t>(position) : bytes_.size();
  }
  /// One byte back (to read it again under a running status); nothing at the start.
  void StepBack() {
    if (position_ > 0) --position_;
  }

  // Inline: a reader of events calls these once or more per byte.
  bool ReadByte(uint8_t& value) {
    if (AtEnd()) return false;
    value = bytes_[position_++];
    return true;
  }
  /// A big-endian number of `bytes` bytes (1 to 4).
  bool ReadBigEndian(int bytes, uint32_t& value);
  bool ReadBig16(uint16_t& value);
  bool ReadBig32(uint32_t& value) { return ReadBigEndian(4, value); }
  /// A variable-length quantity of any number of bytes, kept to its low 32 bits; `length` (when
  /// given) receives the bytes it took.
  bool ReadVarLen(uint32_t& value, int* length = nullptr) {
    // Most delta times take one byte.
    if (!AtEnd() && bytes_[position_] < 0x80) {
      value = bytes_[position_++];
      if (length) *length = 1;
      return true;
    }
    return ReadLongVarLen(value, length);
  }
  /// The next `count` bytes as a slice of the span.
  bool ReadSlice(uint64_t count, std::span<const uint8_t>& slice);
  /// As ReadSlice, for callers that keep text.
  bool ReadSlice(uint64_t count, std::string_view& slice);
  bool Skip(uint64_t count);

 private:
  bool ReadLongVarLen(uint32_t& value, int* length);  // two bytes or more, or cut off

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

/// A big-endian number read from a fixed place; the caller has checked that `bytes` bytes stand there.
uint32_t BigEndianAt(std::span<const uint8_t> data, size_t at, int bytes);

/// Appends the low `bytes` bytes of `value`, most significant first.
void PutBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes);
/// Writes the low 28 bits of `value` as a variable-length quantity at `at`, which has room for
/// four bytes; returns the bytes written (1-4).
inline size_t PutVarLenAt(uint8_t* at, uint32_t value) {
  value &= 0x0FFFFFFF;
  if (value < 0x80) {  // most delta times
    at[0] = static_cast<uint8_t>(value);
    return 1;
  }
  size_t count = 0;
  for (int shift = 21; shift > 0; shift -= 7)
    if ((value >> shift) != 0) at[count++] = static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F));
  at[count++] = static_cast<uint8_t>(value & 0x7F);
  return count;
}
/// As PutVarLenAt, appended to `out`.
size_t PutVarLen(std::vector<uint8_t>& out, uint32_t value);

/// What both readers (the player's and the importer's) say of a header's division that counts no
/// ticks per quarter note: 0, or SMPTE frames (top bit set); empty for a usable division.
std::string DivisionDefect(uint16_t division);

}  // namespace pelorund
