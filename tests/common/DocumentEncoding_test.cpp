// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/DocumentEncoding.h"

#include <gtest/gtest.h>

#include "common/SourceText.h"
#include "common/TextCodec.h"

namespace {

using pelorund::TTextEncoding;

// value() throws when the text holds a character code page 932 cannot hold, so every literal
// passed here must be convertible.
std::string Cp932(const std::string& utf8) { return pelorund::Utf8ToCp932(utf8).value(); }

// A UTF-8 byte order mark decides first. Otherwise, valid UTF-8 with a non-ASCII byte counts as
// UTF-8, and anything else (empty, pure ASCII or malformed) is taken as code page 932.
TEST(DocumentEncoding, DetectsByTheByteOrderMarkOrValidUtf8WithNonAsciiBytes) {
  const struct {
    std::string Bytes;
    TTextEncoding Encoding;
  } cases[] = {
      {"", TTextEncoding::Cp932},
      {"c d e\r\n", TTextEncoding::Cp932},                    // ASCII stays code page 932
      {"\xEF\xBB\xBF" "c d e", TTextEncoding::Utf8Bom},
      {"\xEF\xBB\xBF", TTextEncoding::Utf8Bom},
      {"' あいう\r\nc", TTextEncoding::Utf8},
      {Cp932("' あいう\r\nc"), TTextEncoding::Cp932},
      {Cp932("' ドレミ ソースファイル"), TTextEncoding::Cp932},
      {"\xC0\xAF", TTextEncoding::Cp932},            // an overlong "/"
      {"\xED\xA0\x80", TTextEncoding::Cp932},        // a surrogate
      {"\xF4\x90\x80\x80", TTextEncoding::Cp932},    // beyond U+10FFFF
      {"c \xE3\x81", TTextEncoding::Cp932},          // cut inside a character
      {"\xF0\x9F\x98\x80", TTextEncoding::Utf8},     // U+1F600
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    EXPECT_EQ(c.Encoding, pelorund::DetectEncoding(c.Bytes));
  }
}

TEST(DocumentEncoding, AsciiIsEveryByteBelow80WhereverTheOtherStands) {
  // Lengths about the 32 bytes read a step; one byte at 0x80 at each place, or none.
  for (const size_t size : {0u, 1u, 31u, 32u, 33u, 64u, 70u}) {
    // 0x7F is the highest byte that is still ASCII and 0x80 the lowest that is not, so each string
    // sits on the boundary.
    const std::string ascii(size, '\x7F');
    EXPECT_TRUE(pelorund::IsAscii(ascii)) << size;
    // Every position is tried, first and last included. For 70 = 2 × 32 + 6, a byte missed in
    // either full step or in the 6 left over would show.
    for (size_t at = 0; at < size; ++at) {
      std::string bytes = ascii;
      bytes[at] = '\x80';
      EXPECT_FALSE(pelorund::IsAscii(bytes)) << size << " bytes, at " << at;
    }
  }
}

// Each encoding must produce the file bytes from UTF-8, be detected back from them, and decode to
// the same UTF-8. The Japanese text keeps the Cp932 and Utf8 bytes apart.
TEST(DocumentEncoding, EveryEncodingRoundTripsThroughUtf8) {
  const std::string utf8 = "' 春の歌\r\nt120 c d e\r\n";
  const struct {
    TTextEncoding Encoding;
    std::string File;
  } cases[] = {
      {TTextEncoding::Cp932, Cp932(utf8)},
      {TTextEncoding::Utf8, utf8},
      {TTextEncoding::Utf8Bom, "\xEF\xBB\xBF" + utf8},
  };
  for (const auto& c : cases) {
    // The enum is printed as its number in the trace.
    SCOPED_TRACE(static_cast<int>(c.Encoding));
    EXPECT_EQ(c.File, pelorund::Utf8ToDocument(utf8, c.Encoding).value());
    EXPECT_EQ(c.Encoding, pelorund::DetectEncoding(c.File));
    EXPECT_EQ(utf8, pelorund::DocumentToUtf8(c.File, c.Encoding));
  }
}

// Rows and columns start at 1, and a column counts characters, not bytes. In "c\r\nあい😀", the emoji
// is column 3 of row 2, though あ and い are three bytes each.
TEST(DocumentEncoding, WhatCodePage932CannotHoldIsNamedByRowAndColumn) {
  const struct {
    const char* Utf8;
    int Row, Column;
  } cases[] = {
      {"😀", 1, 1},
      {"c d 😀", 1, 5},
      {"c\r\nあい😀", 2, 3},
      {"c\rd\ne\r\n\r\nf 🎵", 5, 3},  // CR, LF and CR LF each end a row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Utf8);
    // Receives where the conversion to code page 932 stopped.
    pelorund::TTextPlace place;
    EXPECT_FALSE(pelorund::Utf8ToDocument(c.Utf8, TTextEncoding::Cp932, &place).has_value());
    EXPECT_EQ(c.Row, place.Row);
    EXPECT_EQ(c.Column, place.Column);
    // UTF-8 documents hold it as it is.
    EXPECT_EQ(c.Utf8, pelorund::Utf8ToDocument(c.Utf8, TTextEncoding::Utf8).value());
  }
}

// Convert turns UTF-8 into code page 932 text with every line ending in CR LF, adding a final one.
// Utf8Offset maps each byte of that text back to the UTF-8 byte it came from.
TEST(SourceText, ConvertsAsASourceFileIsReadAndTracesEveryByteBack) {
  pelorund::TSourceText text;
  const std::string utf8 = "あc\nd\r\ne";
  ASSERT_TRUE(text.Convert(utf8));
  EXPECT_EQ(Cp932("あc\r\nd\r\ne\r\n"), text.Cp932());
  const struct {
    size_t Cp932;
    size_t Utf8;
  } cases[] = {
      {0, 0}, {1, 0},  // both bytes of "あ"
      {2, 3},          // "c"
      {3, 4}, {4, 4},  // the lone LF became CR LF
      {5, 5},          // "d"
      {8, 8},          // "e"
      {9, 9}, {10, 9}, {11, 9}, {100, 9},  // the added line break and beyond
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cp932);
    EXPECT_EQ(c.Utf8, text.Utf8Offset(c.Cp932));
  }
}

TEST(SourceText, StopsAtANulAndNamesWhatItCannotConvert) {
  pelorund::TSourceText text;
  // A NUL ends the text, and what follows it is dropped. The line before it still gets its CR LF,
  // and an empty input gives empty text.
  ASSERT_TRUE(text.Convert(std::string("c d\0 e", 6)));
  EXPECT_EQ("c d\r\n", text.Cp932());
  ASSERT_TRUE(text.Convert(""));
  EXPECT_EQ("", text.Cp932());

  // The failure is named by UTF-8 byte offset ("c\r\nd " is 5 bytes) and by row and column, and no
  // partial text is kept.
  EXPECT_FALSE(text.Convert("c\r\nd ♩ e"));
  EXPECT_EQ(5u, text.BadOffset);
  EXPECT_EQ(2, text.BadPlace.Row);
  EXPECT_EQ(3, text.BadPlace.Column);
  EXPECT_EQ("", text.Cp932());
}

// Load detects the encoding and gives the same CR LF code page 932 text for each case. LoadTaking
// does the same from bytes handed over, and TakeCp932 hands the result out.
TEST(SourceText, LoadTakesAFileInEitherEncodingWithUniformLineEnds) {
  const struct {
    std::string Bytes;
    TTextEncoding Encoding;
  } cases[] = {
      {Cp932("あc\nd"), TTextEncoding::Cp932},
      {"あc\nd", TTextEncoding::Utf8},
      {"あc\r\nd\r\n", TTextEncoding::Utf8},  // its lines already end with CR LF
      {std::string(pelorund::kUtf8Bom) + "あc\rd", TTextEncoding::Utf8Bom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Encoding));
    pelorund::TSourceText text;
    ASSERT_TRUE(text.Load(c.Bytes));
    EXPECT_EQ(c.Encoding, text.Encoding);
    EXPECT_EQ(Cp932("あc\r\nd\r\n"), text.Cp932());
    pelorund::TSourceText taken;
    ASSERT_TRUE(taken.LoadTaking(std::string(c.Bytes), /*offsets=*/false));
    EXPECT_EQ(c.Encoding, taken.Encoding);
    EXPECT_EQ(Cp932("あc\r\nd\r\n"), taken.TakeCp932());
  }
  pelorund::TSourceText text;
  // Column 3 counts "c", the space, then the character that cannot be converted.
  EXPECT_FALSE(text.Load("c ♩"));
  EXPECT_EQ(3, text.BadPlace.Column);
}

// Lone CR, lone LF and CR LF each end one line, so "a\r\r\n" and "a\r\n\n" hold two breaks. A
// missing final line end is added.
TEST(SourceText, EveryLineEndBecomesCrLfWithOrWithoutOffsets) {
  const struct {
    std::string Bytes;
    std::string Text;
  } cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},   {"a\r\nb", "a\r\nb\r\n"},         {"a\r\n\r", "a\r\n\r\n"},
      {"a\r\r\n", "a\r\n\r\n"},      {"a\n\r\nb\r\n", "a\r\n\r\nb\r\n"}, {"a\r\n\n", "a\r\n\r\n"},
      {"\r\n", "\r\n"},
  };
  // A code page 932 character first, so the bytes are not taken for UTF-8.
  const std::string lead = Cp932("あ");
  for (const auto& c : cases) {
    // Both ways of loading, with and without offsets, must give the same line ends.
    for (const bool offsets : {false, true}) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.Bytes) << (offsets ? " with offsets" : ""));
      pelorund::TSourceText text;
      ASSERT_TRUE(text.Load(lead + c.Bytes, offsets));
      EXPECT_EQ(lead + c.Text, text.Cp932());
      pelorund::TSourceText taken;  // the bytes handed over, kept as they are when they can be
      ASSERT_TRUE(taken.LoadTaking(lead + c.Bytes, offsets));
      EXPECT_EQ(lead + c.Text, taken.Cp932());
    }
  }
}

}  // namespace
