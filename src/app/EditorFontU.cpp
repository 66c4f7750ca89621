// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EditorFontU.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"

namespace editor_font {

namespace {

// Bits of TFontSettings::Style; ToQFont reads and FromQFont writes the same bits, so a style
// survives the round trip, e.g. bold italic is 3.
enum : int { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
constexpr int kDesignSize = 11;
constexpr int kShiftJisCharset = 128;

}  // namespace

// The substitution is registered only when the design family is missing, so any later QFont asking
// for it gets IPAGothic; the returned settings carry no colour and style 0, which is regular.
editor_settings::TFontSettings DesignFont() {
  const QString name = pelorund::FromCp932(app_texts::kFontName);
  if (!QFontDatabase::hasFamily(name)) QFont::insertSubstitution(name, QStringLiteral("IPAGothic"));
  return {std::string(app_texts::kFontName), kDesignSize, editor_settings::kColorNone, 0, kShiftJisCharset};
}

QFont ToQFont(const editor_settings::TFontSettings& settings) {
  // An empty name falls back on the design family, and a size of 0 or less leaves Qt's default
  // point size.
  QFont font(pelorund::FromCp932(settings.Name.empty() ? app_texts::kFontName : settings.Name));
  if (settings.Size > 0) font.setPointSize(settings.Size);
  font.setBold((settings.Style & kBold) != 0);
  font.setItalic((settings.Style & kItalic) != 0);
  font.setUnderline((settings.Style & kUnderline) != 0);
  font.setStrikeOut((settings.Style & kStrikeOut) != 0);
  font.setStyleHint(QFont::TypeWriter);
  // Renames the font after the family Qt actually resolves, so FromQFont later stores that name
  // rather than the one asked for.
  font.setFamily(QFontInfo(font).family());
  return font;
}

editor_settings::TFontSettings FromQFont(const QFont& font, const editor_settings::TFontSettings& current) {
  editor_settings::TFontSettings settings = current;
  settings.Name = pelorund::ToCp932(font.family()).value_or(current.Name);
  // pointSize() is -1 for a font sized in pixels, so that case keeps current.Size.
  settings.Size = font.pointSize() > 0 ? font.pointSize() : current.Size;
  settings.Style = (font.bold() ? kBold : 0) | (font.italic() ? kItalic : 0) | (font.underline() ? kUnderline : 0) |
                   (font.strikeOut() ? kStrikeOut : 0);
  return settings;
}

}  // namespace editor_font
