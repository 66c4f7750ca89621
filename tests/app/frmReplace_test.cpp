// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "ToolWindowTestSupport.h"
#include "app/frmFindU.h"
#include "app/frmReplaceU.h"

namespace app_test {
namespace {

// Fixture that keeps the main window, because text and selection are always read through its
// editor.
class ReplaceTest : public EditorTest {
 protected:
  /// The main window with `text` in its editor, the caret at `caret`, and the replace window open.
  TfrmReplace& Open(const QString& text, int caret = 0) {
    TfrmMmlcplEditor& w = Start();
    w.Editor()->setText(text);
    PlaceCaret(*w.Editor(), caret);
    w.Replace();
    window_ = &w;
    return *Child<TfrmReplace>(w);
  }
  void Keys(TfrmReplace& r, const QString& key, const QString& replacement) {
    r.edtKey->setText(key);
    r.edtReplace->setText(replacement);
  }
  [[nodiscard]] QString Text() const { return window_->Editor()->text(); }
  [[nodiscard]] std::pair<int, int> Selection() const { return SelectionChars(*window_->Editor()); }

  TfrmMmlcplEditor* window_ = nullptr;
};

TEST_F(ReplaceTest, ReplacesOneAfterAskingAndSelectsTheReplacement) {
  TfrmReplace& r = Open(Q("ドレミ abc ABC abc"));
  EXPECT_EQ(r.windowTitle(), Q("置換"));
  EXPECT_TRUE(r.chkUpperCase->isChecked());
  EXPECT_FALSE(r.chkSelectArea->isChecked());
  Keys(r, Q("abc"), Q("ソ"));
  // Prompts.Answers supplies the reply to the next question; No must leave the text unchanged.
  Prompts.Answers = {QMessageBox::No};
  r.btnReplace->click();
  ASSERT_EQ(Prompts.Questions.size(), 1u);
  EXPECT_EQ(Prompts.Questions[0].Caption, Q("untitled.mml - Pelorund"));
  // The question quotes both the key and the replacement.
  EXPECT_EQ(Prompts.Questions[0].Text, Q("\"abc\"が見つかりました。\r\n\"ソ\"に、置換しますか？"));
  EXPECT_EQ(Text(), Q("ドレミ abc ABC abc"));

  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplace->click();
  EXPECT_EQ(Text(), Q("ドレミ ソ ABC abc"));
  // Selection positions count characters, not bytes. "ドレミ " is four characters, so "ソ" is selected
  // as 4 to 5.
  EXPECT_EQ(Selection(), std::make_pair(4, 5));
  EXPECT_TRUE(r.isVisible());  // the window stays open
}

TEST_F(ReplaceTest, WithoutCaseReplacesOnlyTheMatch) {
  // The caret at 1 stands before the first match. With case off, the search finds "ABC" but only
  // that one match is replaced, and "Abc" stays.
  TfrmReplace& r = Open(Q("xy ABC Abc"), 1);
  r.chkUpperCase->setChecked(false);
  Keys(r, Q("abc"), Q("q"));
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplace->click();
  EXPECT_EQ(Prompts.Questions[0].Text, Q("\"abc\"が見つかりました。\r\n\"q\"に、置換しますか？"));
  EXPECT_EQ(Text(), Q("xy q Abc"));
}

TEST_F(ReplaceTest, ReplacesTheMatchAFindSelected) {
  TfrmReplace& r = Open(Q("abc abc abc"));
  TfrmFind& f = *Child<TfrmFind>(*window_);
  window_->Find();
  f.edtKey->setText(Q("abc"));
  f.btnFindClick();  // skips the match at the caret
  ASSERT_EQ(Selection(), std::make_pair(4, 7));
  // Reopening Replace keeps the selection Find made, and Replace acts on that match instead of
  // searching past it.
  window_->Replace();
  Keys(r, Q("abc"), Q("X"));
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplaceClick();
  EXPECT_EQ(Text(), Q("abc X abc"));
}

// The question is asked about a match the user can see: selected and scrolled into view.
TEST_F(ReplaceTest, AsksWithTheMatchSelectedAndShown) {
  QString text;
  for (int line = 0; line < 300; ++line) text += Q("c d e\r\n");
  TfrmReplace& r = Open(text + Q("abc"));
  window_->show();
  Keys(r, Q("abc"), Q("X"));
  std::pair<int, int> selected;
  long firstVisible = 0;
  // OnAsk runs while the question is shown, so it records the selection and the scroll position
  // the user sees at that moment.
  Prompts.OnAsk = [&] {
    selected = Selection();
    firstVisible = window_->Editor()->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
  };
  Prompts.Answers = {QMessageBox::No};
  r.btnReplaceClick();
  ASSERT_EQ(Prompts.Questions.size(), 1u);
  // The match starts right after the 300 short lines, at text.size() characters.
  EXPECT_EQ(selected, std::make_pair(static_cast<int>(text.size()), static_cast<int>(text.size()) + 3));
  // A first visible line above 200 shows the editor scrolled down to the match.
  EXPECT_GT(firstVisible, 200);
  EXPECT_EQ(Text(), text + Q("abc"));  // No replaces nothing
  window_->Editor()->setModified(false);
}

TEST_F(ReplaceTest, WrapsAndReportsAKeyNotFound) {
  TfrmReplace& r = Open(Q("abc zz"), 6);
  Keys(r, Q("abc"), Q("d"));
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplaceClick();  // behind the last match: from the start
  EXPECT_EQ(Text(), Q("d zz"));

  Keys(r, Q("zzz"), Q("y"));
  // The next three calls all miss, so none of them asks a question. With case off, the reported
  // key is upper-cased ("ZZZ"), and an empty key also counts as a miss.
  r.btnReplaceClick();
  r.chkUpperCase->setChecked(false);
  r.btnReplaceClick();
  Keys(r, QString(), Q("y"));
  r.btnReplaceClick();
  ASSERT_EQ(Prompts.Messages.size(), 3u);
  EXPECT_EQ(Prompts.Messages[0].Text, Q("検索語「zzz」は見つかりませんでした。"));
  EXPECT_EQ(Prompts.Messages[1].Text, Q("検索語「ZZZ」は見つかりませんでした。"));
  EXPECT_EQ(Prompts.Messages[2].Text, Q("検索語「」は見つかりませんでした。"));
  EXPECT_EQ(Prompts.Questions.size(), 1u);
  EXPECT_EQ(Text(), Q("d zz"));
}

TEST_F(ReplaceTest, ReplacesAllInTheWholeText) {
  struct {
    const char* text;
    const char* key;
    const char* replacement;
    bool matchCase;
    const char* expected;
  } cases[] = {
      {"aaa", "a", "aa", true, "aaaaaa"},                    // a replacement is never searched again
      {"A a\r\na", "a", "b", false, "A b\r\nb"},             // letter case exact whatever the option says
      {"ー[0] [0]", "[", "(", true, "ー(0] (0]"},            // "ー" ends with the byte "["
      {"\U0001F3B5 a ♪", "a", "b", true, "\U0001F3B5 b ♪"},  // text outside code page 932 stays
      {"abc", "", "x", true, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TfrmReplace& r = Open(Q(c.text));
    r.chkUpperCase->setChecked(c.matchCase);
    Keys(r, Q(c.key), Q(c.replacement));
    Prompts.Answers = {QMessageBox::Yes};
    // Replace All asks one confirmation question and reports no count of replacements.
    r.btnReplaceAllClick();
    ASSERT_EQ(Prompts.Questions.size(), 1u);
    EXPECT_EQ(Prompts.Questions[0].Text, Q("全て置換します。よろしいですか？"));
    EXPECT_EQ(Text(), Q(c.expected));
    EXPECT_TRUE(Prompts.Messages.empty());  // no count is reported
    EXPECT_TRUE(r.isVisible());
    // Prompts persists across loop iterations, so its questions are cleared to keep the
    // single-question check per case valid.
    Prompts.Questions.clear();
  }
}

TEST_F(ReplaceTest, ReplaceAllIsOneUndoStepAndNoKeepsTheText) {
  TfrmReplace& r = Open(Q("c d c d c"));
  Keys(r, Q("c"), Q("e"));
  Prompts.Answers = {QMessageBox::No};
  // Answering No to Replace All leaves the text as it was.
  r.btnReplaceAllClick();
  EXPECT_EQ(Text(), Q("c d c d c"));
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplaceAllClick();
  EXPECT_EQ(Text(), Q("e d e d e"));
  // A single undo brings back all three replacements.
  window_->Editor()->undo();
  EXPECT_EQ(Text(), Q("c d c d c"));
}

TEST_F(ReplaceTest, ReplacesAllInTheSelection) {
  TfrmReplace& r = Open(Q("a a\r\nあa a"));
  Keys(r, Q("a"), Q("bb"));
  r.chkSelectArea->setChecked(true);
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplaceAllClick();  // nothing selected: nothing changes
  EXPECT_EQ(Text(), Q("a a\r\nあa a"));

  // Characters 2 to 7 cover "a\r\nあa". Both "a" become "bb", and the caret ends at 9: 2, plus 7
  // characters for "bb\r\nあbb".
  SelectChars(*window_->Editor(), 2, 7);  // "a\r\nあa"
  Prompts.Answers = {QMessageBox::Yes};
  r.btnReplaceAllClick();
  EXPECT_EQ(Text(), Q("a bb\r\nあbb a"));
  EXPECT_EQ(Selection(), std::make_pair(9, 9));  // the caret behind the replaced text
}

TEST_F(ReplaceTest, ASelectionTurnsReplaceInSelectionOn) {
  TfrmReplace& r = Open(Q("abc"));
  EXPECT_FALSE(r.chkSelectArea->isChecked());
  SelectChars(*window_->Editor(), 0, 2);
  // Opening Replace while text is selected turns on replace-in-selection.
  window_->Replace();
  EXPECT_TRUE(r.chkSelectArea->isChecked());
  PlaceCaret(*window_->Editor(), 1);
  window_->Replace();  // never turned off by the program
  EXPECT_TRUE(r.chkSelectArea->isChecked());
}

TEST_F(ReplaceTest, EachBoxHasItsOwnEditMenu) {
  TfrmReplace& r = Open(Q(""));
  // The search box and the replacement box each get their own menu of three entries.
  ASSERT_NE(r.KeyMenu, r.ReplaceMenu);
  for (QMenu* menu : {r.KeyMenu, r.ReplaceMenu}) {
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[2]->text(), Q("貼り付け(&P)"));
  }
  r.edtReplace->setText(Q("rep"));
  r.edtReplace->selectAll();
  r.ReplaceMenu->actions()[1]->trigger();  // copy
  // Copying from the replacement box's menu and pasting through the search box's menu shows that
  // both go through the shared clipboard.
  r.KeyMenu->actions()[2]->trigger();      // paste into the search box
  EXPECT_EQ(r.edtKey->text(), Q("rep"));
}

}  // namespace
}  // namespace app_test
