// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SourceText.h"

#include <algorithm>
#include <optional>

#include "common/Cp932.h"
#include "common/FileUtils.h"
#include "common/TextCodec.h"

namespace pelorund {

std::optional<std::string> ReadSourceFile(const std::filesystem::path& fileName) {
  return ReadFileBytes(fileName);  // nothing for a folder too
}

namespace {

// Whether every line, the last included, already ends with CR LF, as most sources do.
bool EveryLineEndsWithCrLf(std::string_view raw) {
  if (!raw.ends_with("\r\n")) return false;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r') {
      if (raw[i + 1] != '\n') return false;  // a CR is never last here
      ++i;
    } else if (raw[i] == '\n') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string NormalizeLineEnds(std::string_view raw, std::vector<uint32_t>* origins) {
  if (!origins && EveryLineEndsWithCrLf(raw)) return std::string(raw);
  std::string out;
  out.reserve(raw.size() + raw.size() / 16 + 2);
  if (origins) {
    origins->clear();
    origins->reserve(raw.size() + raw.size() / 16 + 3);
  }
  auto putLineEnd = [&](size_t crFrom, size_t lfFrom) {
    out += "\r\n";
    if (origins) origins->insert(origins->end(), {static_cast<uint32_t>(crFrom), static_cast<uint32_t>(lfFrom)});
  };
  // A line goes across whole; only its end is looked at on its own.
  for (size_t i = 0; i < raw.size();) {
    size_t end = i;
    while (end < raw.size() && raw[end] != '\r' && raw[end] != '\n') ++end;
    out.append(raw.data() + i, end - i);
    if (origins)
      for (size_t k = i; k < end; ++k) origins->push_back(static_cast<uint32_t>(k));
    if (end == raw.size()) break;
    const bool crlf = raw[end] == '\r' && end + 1 < raw.size() && raw[end + 1] == '\n';
    putLineEnd(end, crlf ? end + 1 : end);
    i = end + (crlf ? 2 : 1);
  }
  if (!raw.empty() && raw.back() != '\r' && raw.back() != '\n') putLineEnd(raw.size(), raw.size());
  if (origins) origins->push_back(static_cast<uint32_t>(raw.size()));
  return out;
}

bool TSourceText::Load(std::string_view fileBytes, bool offsets) {
  Encoding = DetectEncoding(fileBytes);
  if (Encoding != TTextEncoding::Cp932) return Convert(DocumentToUtf8(fileBytes, Encoding));
  utf8Offsets_.clear();
  cp932_ = NormalizeLineEnds(fileBytes, offsets ? &utf8Offsets_ : nullptr);
  return true;
}

bool TSourceText::LoadTaking(std::string&& fileBytes, bool offsets) {
  // Only what Load would keep as it stands is taken over; the encoding is found once either way.
  if (offsets || !EveryLineEndsWithCrLf(fileBytes)) return Load(std::string_view(fileBytes), offsets);
  Encoding = DetectEncoding(fileBytes);
  if (Encoding != TTextEncoding::Cp932) return Convert(DocumentToUtf8(fileBytes, Encoding));
  utf8Offsets_.clear();
  cp932_ = std::move(fileBytes);
  return true;
}

bool TSourceText::Convert(std::string_view utf8) {
  utf8 = utf8.substr(0, utf8.find('\0'));  // the compiler's text ends at a NUL
  size_t badOffset = 0;
  const std::optional<std::string> whole = Utf8ToCp932(utf8, &badOffset);
  if (!whole) {
    cp932_.clear();
    utf8Offsets_.clear();
    BadOffset = badOffset;
    BadPlace = Utf8PlaceOf(utf8, badOffset);
    return false;
  }
  // Every code point gives one character of code page 932; should the two ever disagree, the
  // slow way converts each code point on its own.
  return Map(utf8, &*whole) || Map(utf8, nullptr);
}

bool TSourceText::Map(std::string_view utf8, const std::string* whole) {
  // With the whole text converted, only where each of its bytes came from is new.
  std::string text;
  std::vector<uint32_t> from;  // per byte of the converted text, and for its end
  from.reserve((whole != nullptr ? whole->size() : utf8.size()) + 1);
  auto put = [&](std::string_view bytes, size_t at) {
    text += bytes;
    from.insert(from.end(), bytes.size(), static_cast<uint32_t>(at));
  };
  size_t c = 0;  // in *whole
  for (size_t u = 0; u < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[u]);
    if (whole != nullptr && lead < 0x80 && c < whole->size() && static_cast<unsigned char>((*whole)[c]) < 0x80) {
      from.push_back(static_cast<uint32_t>(u));  // ASCII, the same byte on both sides
      ++c;
      ++u;
      continue;
    }
    const size_t length = std::min(Utf8Length(lead), utf8.size() - u);
    if (whole != nullptr) {
      if (c >= whole->size()) return false;
      const size_t bytes = CharLengthAt(*whole, c);
      from.insert(from.end(), bytes, static_cast<uint32_t>(u));
      c += bytes;
    } else {
      const std::optional<std::string> character = Utf8ToCp932(utf8.substr(u, length));
      if (!character || character->empty()) {
        BadOffset = u;
        BadPlace = Utf8PlaceOf(utf8, u);
        cp932_.clear();
        utf8Offsets_.clear();
        return false;
      }
      put(*character, u);
    }
    u += length;
  }
  if (whole != nullptr && c != whole->size()) return false;
  from.push_back(static_cast<uint32_t>(utf8.size()));
  std::vector<uint32_t> origins;
  cp932_ = NormalizeLineEnds(whole != nullptr ? std::string_view(*whole) : std::string_view(text), &origins);
  utf8Offsets_.resize(origins.size());
  for (size_t i = 0; i < origins.size(); ++i) utf8Offsets_[i] = from[origins[i]];
  return true;
}

size_t TSourceText::Utf8Offset(size_t offset) const {
  if (utf8Offsets_.empty()) return 0;
  return utf8Offsets_[std::min(offset, utf8Offsets_.size() - 1)];
}

}  // namespace pelorund
