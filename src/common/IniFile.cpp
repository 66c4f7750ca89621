// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

#include "common/Cp932.h"
#include "common/FileUtils.h"

// A section named twice stays as two blocks in sections_; lookups treat the later blocks as the
// continuation of the first. Merging only at lookup keeps this right when the case rule changes
// after loading.

namespace pelorund {

namespace {

// Strips every byte at or below 0x20 from both ends, so tabs and control characters count as
// blanks too; bytes from 0x80 up, such as code page 932 lead bytes, are never removed.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<uint8_t>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; nothing when not an int32.
std::optional<int> ParseInteger(std::string_view text) {
  // At most one sign is taken before the optional "$" or "0x" prefix, so "-$10" gives -16.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars on an unsigned type takes digits only, so a second sign is refused here.
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The empty check refuses a text that was only a sign or a prefix, such as "-" or "$"; trailing
  // characters, as in "12abc", are refused by the end check.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negative side allows one more than the positive: "-2147483648" passes with magnitude
  // 2147483648, but "2147483648" without a sign exceeds the limit of 2147483647.
  const uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  // The negation is done in 64 bits, so 2147483648 becomes -2147483648 before it is narrowed to
  // int.
  const int64_t value = static_cast<int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

TIniFile::TIniFile(const std::filesystem::path& fileName) { LoadFromFile(fileName); }

void TIniFile::LoadFromFile(const std::filesystem::path& fileName) {
  // A file that cannot be read loads as an empty text, which still clears any sections held
  // before.
  const std::optional<std::string> bytes = ReadFileBytes(fileName);
  SetText(bytes ? *bytes : std::string());
}

// Replaces all contents. Blank lines, comment lines, lines before the first section and lines
// without "=" are dropped and not kept for writing back.
void TIniFile::SetText(std::string_view bytes) {
  sections_.clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Lines end at CR LF, a lone CR or a lone LF: compared here, for find_first_of searches its
    // set with a call for every byte.
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const std::string_view line = Trim(bytes.substr(pos, end - pos));
    pos = end;
    // CR LF is consumed as one break, while a lone CR or LF takes one byte.
    if (bytes.substr(pos, 2) == "\r\n") {
      pos += 2;
    } else if (pos < bytes.size()) {
      ++pos;
    }

    if (line.empty() || line.front() == ';') continue;
    // "[]" is accepted and gives a section whose name is empty.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    // Only the first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    const size_t equals = line.find('=');
    if (sections_.empty() || equals == std::string_view::npos) continue;
    sections_.back().Pairs.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
}

bool TIniFile::SameName(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? a == b : SameTextAscii(a, b);
}

// Only the first block of a repeated section is returned; FindValue and SectionPairs look at all
// blocks.
const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  for (const TSection& section : sections_) {
    if (SameName(section.Name, name)) return &section;
  }
  return nullptr;
}

// Blocks and their pairs are searched in file order, so of two equal keys the earlier one is read.
const std::string* TIniFile::FindValue(std::string_view section, std::string_view key) const {
  for (const TSection& block : sections_) {
    if (!SameName(block.Name, section)) continue;
    for (const auto& [name, value] : block.Pairs) {
      if (SameName(name, key)) return &value;
    }
  }
  return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindValue(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const std::string* value = FindValue(section, key);
  // A key present with an empty value returns an empty string, not the default.
  return std::string(value != nullptr ? std::string_view(*value) : defaultValue);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  const std::string* value = FindValue(section, key);
  if (value == nullptr) return defaultValue;
  // A value that is not a whole int32, such as "1.5", gives the default just as a missing key
  // does.
  return ParseInteger(*value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  const std::string* value = FindValue(section, key);
  if (value == nullptr) return defaultValue;
  const std::optional<int> number = ParseInteger(*value);
  // Any nonzero integer reads as true; words such as "true" are no integer and give the default.
  return number ? *number != 0 : defaultValue;
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const TSection& section : sections_) {
    // When names ignore case, the set holds them upper-cased, so "Main" and "MAIN" are listed once
    // under the spelling met first.
    if (seen.insert(caseSensitive_ ? section.Name : UpperAscii(section.Name)).second) {
      names.push_back(section.Name);
    }
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::SectionPairs(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const TSection& block : sections_) {
    // Pairs of every block with this name are joined in order, and duplicate keys stay in the
    // result.
    if (SameName(block.Name, section)) pairs.insert(pairs.end(), block.Pairs.begin(), block.Pairs.end());
  }
  return pairs;
}

// An existing key is changed where it first appears. A new key goes at the end of the last block
// with this name, or into a new section appended at the end.
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  TSection* last = nullptr;
  for (TSection& block : sections_) {
    if (!SameName(block.Name, section)) continue;
    for (auto& pair : block.Pairs) {
      if (SameName(pair.first, key)) {
        pair.second = value;
        return;
      }
    }
    last = &block;
  }
  if (last == nullptr) {
    sections_.push_back({std::string(section), {}});
    // The pointer is taken only after push_back, because push_back may move the vector's elements.
    last = &sections_.back();
  }
  last->Pairs.emplace_back(key, value);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Repeated sections are written as separate blocks, as they were loaded, with CR LF after every
// line.
std::string TIniFile::Text() const {
  std::string text;
  for (const TSection& section : sections_) {
    text += '[';
    text += section.Name;
    text += "]\r\n";
    for (const auto& [key, value] : section.Pairs) {
      text += key;
      text += '=';
      text += value;
      text += "\r\n";
    }
  }
  return text;
}

void TIniFile::SaveToFile(const std::filesystem::path& fileName) const { WriteFileAtomic(fileName, Text()); }

}  // namespace pelorund
