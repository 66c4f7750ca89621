// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

#include "editing/EditorSettingsU.h"

// The editor font between the settings file and Qt.
namespace editor_font {

/// The editor's design font: "ＭＳ ゴシック" at 11 points (15 pixels on a 96 dpi desktop), for
/// which the IPA gothic font stands in where it is not installed.
editor_settings::TFontSettings DesignFont();
/// The font the settings describe, named after the family actually used (the editor control
/// passes family names on as Latin-1, so "IPAGothic" stands in for "ＭＳ ゴシック").
QFont ToQFont(const editor_settings::TFontSettings& settings);
/// The settings of a chosen font; a name without a code page 932 form or a size in pixels keeps
/// `current`'s value.
editor_settings::TFontSettings FromQFont(const QFont& font, const editor_settings::TFontSettings& current);

}  // namespace editor_font
