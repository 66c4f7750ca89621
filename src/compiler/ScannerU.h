// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/StrToIntListU.h"

/// Holds the MML source of one compile and does all reading of it. Blanks, line comments ('),
/// nested brace comments and double-byte text are skipped here, so no reader above ever sees
/// them. No read raises an error: absent input is reported through the returned value.
class TScanner {
 public:
  TScanner();

  /// The 40 interval names (case-sensitive) with their semitones; used by ReadChordSpec.
  TStrToIntList IntervalNames;

  /// Index of the next unread byte; it never passes Size(). Loops and macros move it with JumpTo.
  size_t Cursor = 0;

  /// Moves Cursor to `position`, counting what was read since the last jump.
  void JumpTo(size_t position);
  /// The bytes read so far, blanks and comments included, every pass of a loop again: the work
  /// of the compile, which any source's size and loop counts bound.
  [[nodiscard]] uint64_t BytesRead() const { return bytesRead_ + (Cursor > segmentStart_ ? Cursor - segmentStart_ : 0); }

  /// The text becomes the source (cut at its first NUL byte); Cursor goes to its start.
  void SetText(std::string_view text);
  /// SetText, taking the string over rather than copying it.
  void TakeText(std::string text);
  [[nodiscard]] const std::string& Text() const { return text_; }
  [[nodiscard]] size_t Size() const { return text_.size(); }
  [[nodiscard]] bool AtEnd() const { return Cursor >= text_.size(); }

  /// Row (from 1) and column (0-based characters since the line start) of Cursor.
  void GetPosition(int& column, int& row) const;
  /// The same for any position of the text.
  void GetPositionAt(size_t position, int& column, int& row) const;

  /// Skips blanks, comments and double-byte characters; returns the byte then at Cursor (0 at the end).
  char SkipBlanks() {
    // Most calls stand on the command's own byte already; those need no loop.
    if (!AtEnd()) {
      const uint8_t b = ByteAt(Cursor);
      if (kStandsAlone[b]) return static_cast<char>(b);
    }
    return SkipBlanksAndComments();
  }
  /// One command word: a character, "%"/"@" with the letters after it, or "`" with a word; "" at the
  /// end. A view of the text, valid until the next SetText.
  std::string_view NextCommand() {
    // Nearly every word is one byte: a note, a length or octave command.
    const char first = SkipBlanks();
    if (first == 0 || first == '%' || first == '@' || first == '`') return NextLongCommand();
    return std::string_view(text_).substr(Cursor++, 1);
  }
  /// A run of ASCII letters at Cursor ("" when none).
  std::string ReadLetters();
  /// A run of ASCII letters, digits and "_" at Cursor ("" when none).
  std::string ReadWord();
  /// Decimal digits after blanks; -1 when none or above 2147483647.
  int ReadNumber();
  /// "$" with up to eight hex digits (two's complement), or else decimal digits; -1 when absent.
  int ReadHexNumber();
  /// Digits and "." as a decimal in ten-thousandths (1.5 gives 15000); -10000 when absent or malformed.
  int64_t ReadDecimal();
  /// Optional sign, then ReadNumber; true when the number part was present.
  bool ReadSignedNumber(int& value);
  /// Optional sign, then ReadHexNumber; true when the number part was present.
  bool ReadSignedHexNumber(int& value);
  /// Sign only directly at Cursor, then ReadDecimal; true when the decimal part was present.
  bool ReadSignedDecimal(int64_t& value);
  /// A length expression ("4.", "8^16", "*30", "2_8") in ticks. Computed in 64 bits, so the result
  /// may lie outside the 32-bit range; callers bound it. Terms without digits are `defaultTicks`,
  /// a bare "*" is `starTicks` and sets `starWithoutNumber`.
  int64_t ReadLength(int timeBase, int64_t defaultTicks, int64_t starTicks, bool& starWithoutNumber) {
    // Most lengths are nothing (the default) or a plain number, with the next command's byte
    // right after: those need no terms.
    const char* const start = text_.data() + Cursor;
    const char* const last = text_.data() + text_.size();
    const char* at = start;
    int64_t divisor = 0;
    for (; at < last && at - start < 9 && IsDigitByte(static_cast<uint8_t>(*at)); ++at) divisor = divisor * 10 + (*at - '0');
    const bool digits = at != start;
    while (at < last && IsBlankByte(static_cast<uint8_t>(*at))) ++at;  // as the terms skip them
    if (at < last && kEndsPlainLength[static_cast<uint8_t>(*at)]) {
      starWithoutNumber = false;
      Cursor = static_cast<size_t>(at - text_.data());
      return digits ? DivisorTicks(timeBase, divisor) : defaultTicks;
    }
    return ReadLengthTerms(timeBase, defaultTicks, starTicks, starWithoutNumber);
  }
  /// One ASCII letter after blanks; ' ' (nothing consumed) when none.
  char ReadLetter();
  /// "#", "+" or "-" at Cursor; ' ' when none.
  char ReadAccidental() {
    const uint8_t b = Current();
    if (b != '#' && b != '+' && b != '-') return ' ';
    ++Cursor;
    return static_cast<char>(b);
  }
  /// Whether `c` stands at Cursor itself, blanks not skipped.
  [[nodiscard]] bool AtByte(char c) const { return Current() == static_cast<uint8_t>(c); }
  /// "!", "+", "-", "=" or "?" at Cursor; ' ' when none.
  char ReadModifier();
  /// After blanks, consumes `c` when it stands at Cursor.
  bool TakeChar(char c) {
    if (!PeekChar(c)) return false;
    ++Cursor;
    return true;
  }
  /// After blanks, tells whether `c` stands at Cursor, consuming nothing more.
  bool PeekChar(char c) { return SkipBlanks() == c && c != 0; }
  /// After blanks, a double-quoted string (to the next quote or the end); "" when no quote.
  std::string ReadQuoted();
  /// "(" name ["," interval name] ")" at Cursor. `interval` is 0 without a bass, -1 for an
  /// unknown interval name. False, with nothing consumed, when no "(" stands at Cursor.
  bool ReadChordSpec(std::string& name, int& interval);
  /// Moves past the next ";" outside comments; false at the end of the text.
  bool SkipToSemicolon();

 private:
  std::string_view NextLongCommand();
  int64_t ReadLengthTerms(int timeBase, int64_t defaultTicks, int64_t starTicks, bool& starWithoutNumber);
  // The ticks of a note length "n": a whole note (four beats) divided by n; 0 for "0".
  static int64_t DivisorTicks(int timeBase, int64_t divisor) { return divisor > 0 ? int64_t{timeBase} * 4 / divisor : 0; }
  static constexpr bool IsDigitByte(uint8_t b) { return b >= '0' && b <= '9'; }
  static constexpr bool IsBlankByte(uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; }
  // The bytes that are no blank, no comment and no part of a double-byte character.
  static constexpr std::array<bool, 256> kStandsAlone = [] {
    std::array<bool, 256> alone{};
    for (int b = '!'; b < 0x80; ++b) alone[static_cast<size_t>(b)] = b != '\'' && b != '{';
    return alone;
  }();
  // The bytes that can follow a length and start nothing of it: no digit, dot, term, blank or comment.
  static constexpr std::array<bool, 256> kEndsPlainLength = [] {
    std::array<bool, 256> ends{};
    for (int b = '!'; b < 0x80; ++b) ends[static_cast<size_t>(b)] = b < '0' || b > '9';
    for (const char b : {'*', '.', '^', '_', '\'', '{'}) ends[static_cast<uint8_t>(b)] = false;
    return ends;
  }();
  [[nodiscard]] uint8_t ByteAt(size_t pos) const { return static_cast<uint8_t>(text_[pos]); }
  // The byte at Cursor, 0 at the end (the text holds no NUL, so 0 means nothing else).
  [[nodiscard]] uint8_t Current() const { return AtEnd() ? 0 : ByteAt(Cursor); }
  // The bytes from `start` up to Cursor ("" when Cursor did not move past `start`).
  [[nodiscard]] std::string Since(size_t start) const;
  // Bytes of the character at `pos` (< Size()): 2 for a lead byte with a byte after it.
  [[nodiscard]] size_t CharLength(size_t pos) const;
  char SkipBlanksAndComments();
  void SkipChar();  // one character, a double-byte character whole
  void SkipLineComment();
  void SkipBraceComment();

  std::string text_;
  // Reading only moves forward between jumps, so the bytes read are the lengths of those runs.
  uint64_t bytesRead_ = 0;
  size_t segmentStart_ = 0;
  mutable std::vector<size_t> lineStarts_;  // byte offset where each row begins; empty until asked for
  // Where the last position count ended, so counting along a row is linear overall.
  mutable size_t cachedRow_ = 0;
  mutable size_t cachedPosition_ = 0;
  mutable int cachedColumn_ = 0;
};
