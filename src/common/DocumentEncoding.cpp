// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DocumentEncoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/TextCodec.h"

namespace pelorund {

namespace {

// A continuation byte has the bit pattern 10xxxxxx, that is, 0x80 to 0xBF.
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

bool IsAscii(std::string_view bytes) {
  // Thirty-two bytes a step: whole sources and whole imported texts are looked at.
  size_t i = 0;
  // Each step copies 32 bytes into four 64-bit words by memcpy, so there is no alignment
  // requirement. The mask catches any byte at or above 0x80. A tail shorter than 32 bytes is
  // tested byte by byte.
  for (; i + 32 <= bytes.size(); i += 32) {
    uint64_t words[4];
    std::memcpy(words, bytes.data() + i, 32);
    if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) != 0) return false;
  }
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                     [](char c) { return (c & 0x80) == 0; });
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    // The allowed range of the second byte rules out overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused like 0xF5 and
    // above and a stray continuation byte.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      // With E0 the smallest form is E0 A0 80 (U+0800). ED stops at 9F so that ED A0 80 (U+D800, a
      // surrogate) is refused.
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the ends of the four-byte range.
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused, and no byte past the end is read.
    if (bytes.size() - i <= extra) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k <= extra; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    i += extra + 1;
  }
  return true;
}

TTextEncoding DetectEncoding(std::string_view bytes) {
  // IsAscii, the cheaper test, runs first. Text with high bytes that is not valid UTF-8 falls to
  // Cp932.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return TTextEncoding::Utf8Bom;
  if (!IsAscii(bytes) && IsValidUtf8(bytes)) return TTextEncoding::Utf8;
  return TTextEncoding::Cp932;
}

TTextPlace Utf8PlaceOf(std::string_view utf8, size_t offset) {
  TTextPlace place{1, 1};
  const size_t end = std::min(offset, utf8.size());
  // A CR LF counts as one row end because the LF is skipped. For "a\r\nbc" and offset 4 the result
  // is row 2, column 2.
  for (size_t i = 0; i < end; ++i) {
    const char c = utf8[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      ++place.Row;
      place.Column = 1;
    } else if (!IsContinuation(static_cast<unsigned char>(c))) {
      ++place.Column;
    }
  }
  return place;
}

std::string DocumentToUtf8(std::string_view bytes, TTextEncoding encoding) {
  if (encoding == TTextEncoding::Cp932) return Cp932ToUtf8(bytes);
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  return std::string(bytes);
}

std::optional<std::string> Utf8ToDocument(std::string_view utf8, TTextEncoding encoding, TTextPlace* bad) {
  switch (encoding) {
    case TTextEncoding::Utf8:
      return std::string(utf8);
    case TTextEncoding::Utf8Bom:
      return std::string(kUtf8Bom) + std::string(utf8);
    case TTextEncoding::Cp932:
      break;
  }
  // badOffset, a byte offset into the UTF-8 text, becomes a row and column only on failure and
  // only when the caller asked for it.
  size_t badOffset = 0;
  std::optional<std::string> cp932 = Utf8ToCp932(utf8, &badOffset);
  if (!cp932 && bad != nullptr) *bad = Utf8PlaceOf(utf8, badOffset);
  return cp932;
}

}  // namespace pelorund
