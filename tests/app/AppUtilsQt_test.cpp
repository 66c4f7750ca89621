// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppUtilsQt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <string>

#include "AppTestSupport.h"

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

}  // namespace
