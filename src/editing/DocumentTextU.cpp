// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/DocumentTextU.h"

#include <algorithm>

#include "common/Cp932.h"
#include "common/Format.h"
#include "common/MmlTokens.h"
#include "editing/StrUnit.h"

namespace doc_text {

namespace {

// %5d 行:%4d 桁
constexpr std::string_view kCaretPosFormat = "\x25\x35\x64\x20\x8d\x73\x3a\x25\x34\x64\x20\x8c\x85";

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    // A line ends at either CR or LF; every other byte just extends the current line.
    if (text[pos] != '\r' && text[pos] != '\n') continue;
    lines.emplace_back(text.substr(start, pos - start));
    // A CR directly followed by LF counts as one break: "a\r\nb" gives "a","b", while "a\n\rb"
    // gives "a","","b".
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    start = pos + 1;
  }
  // Only text after the last break forms a final line, so "a\r\n" yields just "a" and an empty
  // text yields no line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> DocumentLines(std::string_view fileBytes) {
  // find returns npos when there is no 0x1A, and substr(0, npos) keeps the whole text.
  return SplitLines(fileBytes.substr(0, fileBytes.find('\x1a')));
}

std::vector<std::string> EditorLines(std::string_view text) {
  if (text.empty()) return {};
  std::vector<std::string> lines = SplitLines(text);
  // SplitLines drops the empty line after a trailing break, so it is added back here: "a\n" gives
  // "a","".
  if (text.back() == '\r' || text.back() == '\n') lines.emplace_back();
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets CR LF too, so the joined text always ends with a break.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> NewTemplateLines() {
  const std::string rule = "'" + std::string(78, '=');
  const std::string thinRule = "'" + std::string(78, '-');
  std::vector<std::string> lines = {rule, "' ", rule, "%track0", "`GMSYSTEMON", "r1", "%sync"};
  for (int row = 0; row < 4; ++row) {
    std::string line;
    // Four rows of four give $mute01 to $mute16, with %2.2d padding each number to two digits.
    for (int n = row * 4 + 1; n <= row * 4 + 4; ++n) line += pelorund::Format("$mute%2.2d={@mute};  ", n);
    lines.push_back(line);
  }
  lines.emplace_back();
  // Each of the sixteen tracks takes seven lines, and with the seven header lines, four mute rows
  // and one blank this makes 124 lines.
  for (int n = 1; n <= 16; ++n) {
    lines.emplace_back();
    lines.push_back(thinRule);
    lines.emplace_back("' ");
    lines.push_back(thinRule);
    lines.push_back(pelorund::Format("%%track%d  $mute%2.2d", n, n));
    lines.emplace_back("@y2 p64 v127 x100 k64 y0 m0 u127 o4 l16 q0 ");
    lines.emplace_back();
  }
  return lines;
}

std::vector<size_t> TrackPositions(std::string_view cp932Text) {
  constexpr std::string_view kTrack = "%TRACK";
  std::vector<size_t> positions;
  bool inBrace = false;
  size_t lineStart = 0;
  // inBrace carries the tokenizer's open-brace state from one line to the next, so a brace
  // spanning lines still covers its later lines.
  for (const std::string& line : SplitLines(cp932Text)) {
    std::vector<pelorund::TToken> tokens;
    const bool braceBefore = inBrace;
    inBrace = pelorund::TokenizeLine(line, braceBefore, tokens);
    const std::string upper = pelorund::UpperAscii(line);
    int chars = 0;  // the character index of byte i, as the tokens count
    // A lead byte and its trail byte count as one character, and matching only at character starts
    // keeps a trail byte from being read as "%".
    for (size_t i = 0; i < upper.size(); i += pelorund::IsLeadByte(static_cast<uint8_t>(upper[i])) ? 2 : 1, ++chars) {
      if (upper.compare(i, kTrack.size(), kTrack) != 0) continue;
      const size_t after = i + kTrack.size();
      if (after < upper.size() && upper[after] >= 'A' && upper[after] <= 'Z') continue;  // %TRACKNAME
      // The match is skipped when its character index, not its byte offset, falls inside a comment
      // or brace token's span.
      const bool comment = std::any_of(tokens.begin(), tokens.end(), [chars](const pelorund::TToken& t) {
        return (t.kind == pelorund::TTokenKind::Comment || t.kind == pelorund::TTokenKind::Brace) && t.start <= chars &&
               chars < t.start + t.length;
      });
      if (!comment) positions.push_back(lineStart + i);
    }
    // Offsets count two bytes per line break, which matches text whose lines end in CR LF as
    // JoinLines writes them.
    lineStart += line.size() + 2;  // CR LF
  }
  return positions;
}

std::filesystem::path ReplaceExtension(const std::filesystem::path& name, std::string_view extension) {
  std::string text = name.string();
  const size_t dot = text.rfind('.');
  // Only a dot after the last separator belongs to the file name, so a dot in a folder name is
  // left alone and a name without a dot just gets the extension appended.
  const size_t separator = text.find_last_of(std::string(1, std::filesystem::path::preferred_separator));
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) text.resize(dot);
  // extension is appended as given, so any dot must be part of it: "song.mml" with ".mid" gives
  // "song.mid".
  return text + std::string(extension);
}

std::string CaretPosText(int line, int column) {
  // The format is copied into a std::string to get a terminated C string from the string_view.
  return pelorund::Format(std::string(kCaretPosFormat).c_str(), line, column);
}

}  // namespace doc_text
