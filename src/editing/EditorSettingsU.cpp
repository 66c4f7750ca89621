// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/EditorSettingsU.h"

#include <charconv>
#include <stdexcept>

#include "common/Cp932.h"
#include "common/Format.h"
#include "common/IniFile.h"

namespace editor_settings {

namespace {

// Every key is read and written in this one section of the settings file.
constexpr std::string_view kSection = "MainForm";

struct TNamedColor {
  std::string_view Name;
  TColorValue Value;
};

// The colour table of the settings file: the sixteen basic colours and the special values.
constexpr TNamedColor kColorTable[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clNone", kColorNone},  {"clDefault", kColorDefault},
};

std::optional<int> ParseDecimal(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be a decimal int: "12x", " 12", "+12" and values beyond int all give
  // nothing.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<TColorValue> ColorFromText(std::string_view text) {
  // Names are looked up first with SameTextAscii, so a table name is recognised before any
  // hexadecimal form.
  for (const TNamedColor& entry : kColorTable) {
    if (pelorund::SameTextAscii(entry.Name, text)) return entry.Value;
  }
  // Otherwise the text must be "$" and one to eight hex digits, which keeps the value within 32
  // bits.
  if (text.size() < 2 || text.size() > 9 || text[0] != '$') return std::nullopt;
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + 1, end, value, 16);
  // Any character that is not a hex digit fails, as in "$12G4", while "$00FF0000" gives
  // 0x00FF0000.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string ColorToText(TColorValue color) {
  // The first table entry with an equal value supplies the name, so table colours are written by
  // name.
  for (const TNamedColor& entry : kColorTable) {
    if (entry.Value == color) return std::string(entry.Name);
  }
  // Any other value becomes "$" and eight upper-case hex digits: 0x123456 gives "$00123456", which
  // ColorFromText reads back.
  return pelorund::Format("$%.8X", color);
}

std::optional<uint32_t> ColorRgb(TColorValue color) {
  if ((color & 0xFF000000u) != 0) return std::nullopt;  // system and special colours
  // Table values keep red in the low byte and blue in the third, and the result swaps them:
  // clMaroon 0x000080 gives 0x800000.
  const uint32_t red = color & 0xFF;
  const uint32_t green = (color >> 8) & 0xFF;
  const uint32_t blue = (color >> 16) & 0xFF;
  return (red << 16) | (green << 8) | blue;
}

bool TEditorSettings::Exists() const {
  std::error_code ec;
  // The error_code overload reports a failing check as false instead of throwing.
  return std::filesystem::is_regular_file(file_, ec);
}

void TEditorSettings::WriteKey(std::string_view key, std::string_view value) const {
  // Each call loads, changes and saves the whole file, so writing four keys rewrites it four
  // times.
  pelorund::TIniFile ini(file_);
  ini.WriteString(kSection, key, value);
  ini.SaveToFile(file_);
}

std::optional<std::string> TEditorSettings::ReadKey(std::string_view key) const {
  const pelorund::TIniFile ini(file_);
  // Checking ValueExists first tells an absent key apart from one that holds an empty string.
  if (!ini.ValueExists(kSection, key)) return std::nullopt;
  return ini.ReadString(kSection, key);
}

int TEditorSettings::ReadIntegerKey(std::string_view key, int missing, int malformed) const {
  const std::optional<std::string> text = ReadKey(key);
  // A missing key and one that fails to parse give different results: ReadGeometry's Left is 640
  // when absent and 0 when malformed.
  if (!text) return missing;
  return ParseDecimal(*text).value_or(malformed);
}

void TEditorSettings::CreateIfMissing(const TWindowGeometry& geometry, const TFontSettings& font) const {
  // An existing file is never overwritten; the given geometry and font are written only when no
  // file exists.
  if (Exists()) return;
  try {
    WriteGeometry(geometry);
    WriteFont(font);
  } catch (const std::exception&) {
    // An unwritable settings file leaves the design values in effect.
  }
}

void TEditorSettings::WriteGeometry(const TWindowGeometry& geometry) const {
  WriteKey("Top", std::to_string(geometry.Top));
  WriteKey("Left", std::to_string(geometry.Left));
  WriteKey("Height", std::to_string(geometry.Height));
  WriteKey("Width", std::to_string(geometry.Width));
}

TWindowGeometry TEditorSettings::ReadGeometry() const {
  TWindowGeometry geometry;
  geometry.Top = ReadIntegerKey("Top", 0, 0);
  geometry.Left = ReadIntegerKey("Left", 640, 0);
  geometry.Height = ReadIntegerKey("Height", 3, 0);
  geometry.Width = ReadIntegerKey("Width", 4, 0);
  return geometry;
}

void TEditorSettings::WriteFont(const TFontSettings& font) const {
  WriteKey("Font_FontName", font.Name);
  WriteKey("Font_FontSize", std::to_string(font.Size));
  WriteKey("Font_FontColor", ColorToText(font.Color));
  WriteKey("Font_FontStyle", std::to_string(font.Style));
  WriteKey("Font_FontCharset", std::to_string(font.Charset));
}

TFontSettings TEditorSettings::ReadFont(const TFontSettings& current) const {
  // Starting from current keeps any field that is not read below.
  TFontSettings font = current;
  font.Name = ReadKey("Font_FontName").value_or(current.Name);
  // Size keeps the current value even when malformed, while Style and Charset fall back to 0.
  font.Size = ReadIntegerKey("Font_FontSize", current.Size, current.Size);
  // An absent or unparseable colour leaves the current colour.
  if (const std::optional<std::string> color = ReadKey("Font_FontColor")) {
    font.Color = ColorFromText(*color).value_or(current.Color);
  }
  font.Style = ReadIntegerKey("Font_FontStyle", current.Style, 0);
  font.Charset = ReadIntegerKey("Font_FontCharset", current.Charset, 0);
  return font;
}

}  // namespace editor_settings
