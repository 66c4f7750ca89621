// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// iconv between UTF-8 and code page 932 for the WebAssembly build, whose C library knows only
// JIS Shift_JIS. The table comes from the browser's own Shift_JIS decoder (the Encoding Standard's,
// which is code page 932); the reverse direction takes the first code of a character, skipping the
// NEC-selected IBM extensions (ED40-EEFC), as Windows and the Encoding Standard's encoder do.
#include <emscripten/emscripten.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

// Fills table[lead * 256 + trail] with the code point of every double-byte character (0: none).
EM_JS(void, pelorund_fill_cp932_table, (uint16_t * table), {
  const decoder = new TextDecoder('shift_jis');
  const pair = new Uint8Array(2);
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    if (lead > 0x9f && lead < 0xe0) continue;
    for (let trail = 0x40; trail <= 0xfc; trail++) {
      if (trail === 0x7f) continue;
      pair[0] = lead;
      pair[1] = trail;
      const text = decoder.decode(pair);
      if (text.length === 1 && text !== '\ufffd') HEAPU16[(table >> 1) + lead * 256 + trail] = text.charCodeAt(0);
    }
  }
});

namespace {

enum class TDirection { ToUtf8, ToCp932 };

struct TTables {
  std::vector<uint16_t> decode = std::vector<uint16_t>(65536, 0);
  std::unordered_map<uint32_t, uint16_t> encode;
  TTables() {
    pelorund_fill_cp932_table(decode.data());
    for (uint32_t code = 0x8100; code < 0x10000; ++code) {
      if (decode[code] == 0 || (code >= 0xED40 && code <= 0xEEFC)) continue;
      encode.emplace(decode[code], static_cast<uint16_t>(code));  // the first code wins
    }
  }
};

const TTables& Tables() {
  static const TTables tables;
  return tables;
}

bool IsName(const char* name, std::string_view want) {
  const size_t length = std::strlen(name);
  if (length != want.size()) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 32) : name[i];
    if (c != want[i]) return false;
  }
  return true;
}

// The two descriptors this build offers; iconv_t is a pointer to one of them.
TDirection toUtf8 = TDirection::ToUtf8;
TDirection toCp932 = TDirection::ToCp932;

size_t Fail(int error) {
  errno = error;
  return static_cast<size_t>(-1);
}

void PutUtf8(uint32_t code, char*& out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
}

/// Reads one UTF-8 character: its code point and length; 0 length for a malformed one, -1 for one cut short.
int ReadUtf8(const unsigned char* in, size_t left, uint32_t& code) {
  const unsigned char lead = in[0];
  int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0) return 0;
  if (static_cast<size_t>(length) > left) return -1;
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((in[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (in[i] & 0x3F);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (IsName(to, "UTF-8") && IsName(from, "CP932")) return reinterpret_cast<iconv_t>(&toUtf8);
  if (IsName(to, "CP932") && IsName(from, "UTF-8")) return reinterpret_cast<iconv_t>(&toCp932);
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

int iconv_close(iconv_t) { return 0; }

size_t iconv(iconv_t handle, char** inBuffer, size_t* inLeft, char** outBuffer, size_t* outLeft) {
  if (inBuffer == nullptr || *inBuffer == nullptr) return 0;  // no shift state to reset
  const TTables& tables = Tables();
  const bool decoding = reinterpret_cast<TDirection*>(handle) == &toUtf8;
  while (*inLeft > 0) {
    const auto* in = reinterpret_cast<const unsigned char*>(*inBuffer);
    uint32_t code = 0;
    size_t used = 1;
    char bytes[4];
    char* end = bytes;
    if (decoding) {
      if (in[0] < 0x80) {
        code = in[0];
      } else if (in[0] >= 0xA1 && in[0] <= 0xDF) {
        code = 0xFF61 + (in[0] - 0xA1);  // half-width katakana
      } else if ((in[0] >= 0x81 && in[0] <= 0x9F) || (in[0] >= 0xE0 && in[0] <= 0xFC)) {
        if (*inLeft < 2) return Fail(EINVAL);
        code = tables.decode[in[0] * 256 + in[1]];
        if (code == 0) return Fail(EILSEQ);
        used = 2;
      } else {
        return Fail(EILSEQ);
      }
      PutUtf8(code, end);
    } else {
      const int length = ReadUtf8(in, *inLeft, code);
      if (length < 0) return Fail(EINVAL);
      if (length == 0) return Fail(EILSEQ);
      used = static_cast<size_t>(length);
      if (code < 0x80) {
        *end++ = static_cast<char>(code);
      } else if (code >= 0xFF61 && code <= 0xFF9F) {
        *end++ = static_cast<char>(0xA1 + (code - 0xFF61));
      } else {
        const auto found = code < 0x10000 ? tables.encode.find(code) : tables.encode.end();
        if (found == tables.encode.end()) return Fail(EILSEQ);
        *end++ = static_cast<char>(found->second >> 8);
        *end++ = static_cast<char>(found->second & 0xFF);
      }
    }
    const auto size = static_cast<size_t>(end - bytes);
    if (size > *outLeft) return Fail(E2BIG);
    std::memcpy(*outBuffer, bytes, size);
    *outBuffer += size;
    *outLeft -= size;
    *inBuffer += used;
    *inLeft -= used;
  }
  return 0;
}

}  // extern "C"
