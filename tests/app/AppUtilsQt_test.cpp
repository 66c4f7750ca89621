// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppUtilsQt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/EditorFontU.h"

namespace {

// Messages reach the windows as UTF-8 (from the core) or as code page 932 (from old files);
// only text that is strictly UTF-8 may be read as UTF-8.
TEST(FromUtf8OrCp932Test, TakesEachEncodingForWhatItIs) {
  struct {
    const char* name;
    std::string bytes;
    const char* shown;  // UTF-8
  } cases[] = {
      {"ASCII", "c d e", "c d e"},
      {"UTF-8 accent", "R\xC3\xAAverie", "Rêverie"},
      {"UTF-8 kanji", "\xE6\x98\xA5", "春"},
      {"code page 932 kanji", "\x8F\x74", "春"},
      // E0 80 would be an overlong UTF-8 form: these bytes are code page 932 烙 and ア.
      {"code page 932 that looks like UTF-8", "\xE0\x80\x83\x41", "烙ア"},
      // ED A0 82 would be a UTF-16 surrogate in UTF-8.
      {"code page 932 in the surrogate range", "\xED\xA0\x82\xA0", "恝あ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pelorund::FromUtf8OrCp932(c.bytes).toStdString(), c.shown);
  }
}

// The interface is Japanese, so are the buttons Qt makes for a question.
TEST(QtTranslationsTest, StandardButtonsSpeakJapanese) {
  app_test::EnsureApplication();
  ASSERT_TRUE(pelorund::InstallQtTranslations()) << "qt6-translations-l10n is not installed";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QString::fromUtf8("はい")));
  EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QString::fromUtf8("キャンセル")));
}

// The dialog opens on the editor's own font and style, so that OK after a size change keeps
// both (it used to preselect another family's first style, an oblique one).
TEST(FontDialogTest, OpensOnTheCurrentFamilyAndStyle) {
  app_test::EnsureApplication();
  const struct {
    const char* family;  // UTF-8; empty: the design font
    int style;           // the settings file's style bits
  } cases[] = {{"", 0}, {"DejaVu Sans Mono", 0}, {"DejaVu Sans Mono", 1}, {"DejaVu Sans Mono", 2},
               {"DejaVu Sans Mono", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.style));
    editor_settings::TFontSettings settings = editor_font::DesignFont();
    if (*c.family != '\0') {
      if (!QFontDatabase::hasFamily(QString::fromUtf8(c.family))) continue;  // fonts-dejavu-core not installed
      settings.Name = c.family;
    }
    settings.Style = c.style;
    const QFont initial = editor_font::ToQFont(settings);
    const std::unique_ptr<QFontDialog> dialog = pelorund::FontDialogFor(nullptr, initial);
    QFont shown = dialog->currentFont();
    EXPECT_EQ(shown.family(), QFontInfo(initial).family());
    EXPECT_EQ(shown.italic(), initial.italic());
    EXPECT_EQ(shown.bold(), initial.bold());
    shown.setPointSize(settings.Size + 3);
    const editor_settings::TFontSettings saved = editor_font::FromQFont(shown, settings);
    EXPECT_EQ(saved.Style, c.style);
    EXPECT_EQ(saved.Name, pelorund::ToCp932(QFontInfo(initial).family()).value());
  }
}

}  // namespace
