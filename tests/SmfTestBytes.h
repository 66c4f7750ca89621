// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds small Standard MIDI Files for the tests, byte by byte or from readable hexadecimal text,
// so a test shows every byte of its input. Arguments stand in the order of the file's fields.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace smf_bytes {

/// The bytes of hexadecimal pairs separated by blanks: Hex("00 90 3C 64").
inline std::string Hex(std::string_view text) {
  std::string bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("not a hexadecimal digit");
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) throw std::invalid_argument("odd number of hexadecimal digits");
    bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
    i += 2;
  }
  return bytes;
}

/// A 16- or 32-bit number, most significant byte first.
inline std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

/// A variable-length quantity.
inline std::string VarLen(uint32_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

/// A chunk: the tag, the body's length and the body.
inline std::string Chunk(std::string_view tag, std::string_view body) {
  return std::string(tag) + BigEndian(static_cast<uint32_t>(body.size()), 4) + std::string(body);
}

/// A track chunk around `events` (delta times included).
inline std::string Track(std::string_view events) { return Chunk("MTrk", events); }

/// The header chunk; the number of tracks need not match what follows, and `length` is what the
/// length field claims (the chunk holds 6 bytes whatever it says).
inline std::string Header(int format, int tracks, int division, uint32_t length = 6) {
  return "MThd" + BigEndian(length, 4) + BigEndian(static_cast<uint32_t>(format), 2) +
         BigEndian(static_cast<uint32_t>(tracks), 2) + BigEndian(static_cast<uint32_t>(division), 2);
}

/// A whole file of the given tracks' event bytes.
inline std::string Smf(int format, int division, std::initializer_list<std::string> tracks) {
  std::string file = Header(format, static_cast<int>(tracks.size()), division);
  for (const std::string& track : tracks) file += Track(track);
  return file;
}

/// A whole file from track bodies in hexadecimal text: format 0 for one track, else format 1.
inline std::string SmfOfHex(int division, const std::vector<std::string>& trackBodies) {
  const int tracks = static_cast<int>(trackBodies.size());
  std::string file = Header(tracks == 1 ? 0 : 1, tracks, division);
  for (const std::string& body : trackBodies) file += Track(Hex(body));
  return file;
}

}  // namespace smf_bytes
