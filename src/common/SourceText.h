// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DocumentEncoding.h"

// The one way in for a source: its file is read once (ReadSourceFile), its encoding told from its
// bytes and its line ends made uniform here (TSourceText::Load), and the scanner gets the bytes.
namespace pelorund {

/// The bytes of a source file; nothing when it cannot be read or is a folder.
std::optional<std::string> ReadSourceFile(const std::filesystem::path& fileName);

/// Splits at CR LF, lone CR and lone LF and ends every line, the last one too, with CR LF.
/// `origins` (when given) receives for each byte of the result, and then for its end, the offset
/// in `raw` that byte comes from.
std::string NormalizeLineEnds(std::string_view raw, std::vector<uint32_t>* origins = nullptr);

/// UTF-8 text (what an editor holds) as the compiler reads a source: code page 932, cut at a NUL,
/// every line ended by CR LF, with each byte offset of that text traced back to the UTF-8 text, so
/// that the compiler's positions can be shown in the editor.
class TSourceText {
 public:
  /// Converts `utf8`; false, with BadOffset and BadPlace naming the first character that code page
  /// 932 cannot hold (or the first byte that is no UTF-8), and an empty text.
  bool Convert(std::string_view utf8);
  /// A source file's bytes: code page 932 as they stand (line ends made uniform), UTF-8 as
  /// Convert; DetectEncoding tells which. False as Convert. Without `offsets` a code page 932
  /// file keeps no Utf8Offset table (Utf8Offset gives 0): for a caller that only compiles.
  bool Load(std::string_view fileBytes, bool offsets = true);
  /// Load, taking the bytes over: a code page 932 file whose every line ends with CR LF already
  /// becomes the text without a copy.
  bool LoadTaking(std::string&& fileBytes, bool offsets = true);
  /// The text for the compiler.
  [[nodiscard]] const std::string& Cp932() const { return cp932_; }
  /// The text for the compiler, handed over; Cp932 is empty after.
  [[nodiscard]] std::string TakeCp932() { return std::move(cp932_); }
  /// The UTF-8 offset (for a code page 932 file: the file offset) of the character that holds
  /// code page 932 byte `offset` (a line break added at the end maps to the end); the text's size
  /// beyond the end.
  [[nodiscard]] size_t Utf8Offset(size_t offset) const;

  /// The encoding Load found.
  TTextEncoding Encoding = TTextEncoding::Cp932;
  size_t BadOffset = 0;
  TTextPlace BadPlace;

 private:
  /// One code point at a time; `whole` is the whole text's conversion when it is to be trusted.
  bool Map(std::string_view utf8, const std::string* whole);

  std::string cp932_;
  std::vector<uint32_t> utf8Offsets_;  // per byte of cp932_, then one for its end
};

}  // namespace pelorund
