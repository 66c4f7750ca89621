// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MmlcplEditorU.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "AppTestSupport.h"
#include "app/frmAboutU.h"
#include "app/frmHelpU.h"
#include "app/pelorundFountain.h"
#include "common/IniFile.h"
#include "playback/smf_play.h"

namespace app_test {
namespace {

// "は変更されています。" after the quoted name, CR LF, "保存しますか？"
QString SaveQuestion(const char* name) { return Q("\"") + Q(name) + Q("\"は変更されています。\r\n保存しますか？"); }

// QScintilla's text(line) keeps the line's end. Every trailing CR and LF is chopped, so
// comparisons see only the visible text.
QString LineText(const TfrmMmlcplEditor& w, int line) {
  QString text = w.Editor()->text(line);
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

// Both values are 0-based, as the control reports them.
std::pair<int, int> Caret(const TfrmMmlcplEditor& w) {
  int line = 0;
  int index = 0;
  w.Editor()->getCursorPosition(&line, &index);
  return {line, index};
}

TEST_F(EditorTest, StartsWithTheNewDocumentTemplate) {
  TfrmMmlcplEditor& w = Start();
  EXPECT_EQ(w.windowTitle(), Q("untitled.mml - Pelorund"));
  EXPECT_EQ(pelorund::AppTitle(), Q("untitled.mml - Pelorund"));
  EXPECT_FALSE(w.Document().Modified());
  // The template fills 124 editor lines, and Document().Lines() yields one string for each of
  // them.
  EXPECT_EQ(w.Editor()->lines(), 124);
  EXPECT_EQ(w.Document().Lines().size(), 124u);
  EXPECT_EQ(Caret(w), std::make_pair(0, 0));
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel0")->text(), Q("    1 行:   1 桁"));
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel2")->text(), Q("挿入"));

  // A rule is an apostrophe followed by 78 signs, 79 characters in all; the thin rule uses hyphens
  // instead of equals signs.
  const QString rule = Q("'") + QString(78, QLatin1Char('='));
  const QString thinRule = Q("'") + QString(78, QLatin1Char('-'));
  struct {
    int line;  // from 1
    QString text;
  } lines[] = {
      {1, rule},
      {2, Q("' ")},
      {3, rule},
      {4, Q("%track0")},
      {5, Q("`GMSYSTEMON")},
      {6, Q("r1")},
      {7, Q("%sync")},
      {8, Q("$mute01={@mute};  $mute02={@mute};  $mute03={@mute};  $mute04={@mute};  ")},
      {11, Q("$mute13={@mute};  $mute14={@mute};  $mute15={@mute};  $mute16={@mute};  ")},
      {12, Q("")},
      {13, Q("")},
      {14, thinRule},
      {15, Q("' ")},
      {16, thinRule},
      {17, Q("%track1  $mute01")},
      {18, Q("@y2 p64 v127 x100 k64 y0 m0 u127 o4 l16 q0 ")},
      {19, Q("")},
      {122, Q("%track16  $mute16")},
      {123, Q("@y2 p64 v127 x100 k64 y0 m0 u127 o4 l16 q0 ")},
      {124, Q("")},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(LineText(w, l.line - 1), l.text);
  }
}

TEST_F(EditorTest, NewAsksOnlyAboutAModifiedDocument) {
  TfrmMmlcplEditor& w = Start();
  // An untouched template is not modified, so NewDocument replaces it without a question.
  w.NewDocument();  // not modified: no question
  EXPECT_TRUE(Prompts.Questions.empty());

  w.Editor()->insert(Q("xyz"));
  EXPECT_TRUE(w.Document().Modified());
  // Each question takes the next entry of Prompts.Answers. Cancel keeps the text and the modified
  // mark.
  Prompts.Answers = {QMessageBox::Cancel};
  w.NewDocument();
  ASSERT_EQ(Prompts.Questions.size(), 1u);
  EXPECT_EQ(Prompts.Questions[0].Caption, Q("untitled.mml - Pelorund"));
  EXPECT_EQ(Prompts.Questions[0].Text, SaveQuestion("untitled.mml"));
  EXPECT_TRUE(LineText(w, 0).startsWith(Q("xyz")));
  EXPECT_TRUE(w.Document().Modified());

  // No discards the edits and loads the template again, which is unmodified.
  Prompts.Answers = {QMessageBox::No};
  w.NewDocument();
  EXPECT_EQ(LineText(w, 0), Q("'") + QString(78, QLatin1Char('=')));
  EXPECT_FALSE(w.Document().Modified());

  // Yes on an untitled document asks for a name; cancelling that keeps the edits.
  w.Editor()->insert(Q("keep"));
  Prompts.Answers = {QMessageBox::Yes};
  // An empty name from the save dialog means it was cancelled. The save then fails, and
  // NewDocument stops before replacing the text.
  Prompts.FileNames = {QString()};
  w.NewDocument();
  EXPECT_TRUE(LineText(w, 0).startsWith(Q("keep")));
  EXPECT_TRUE(w.Document().Modified());
}

TEST_F(EditorTest, AnEditUndoneLeavesNothingToAskAbout) {
  WriteFile("song.mml", "c d e\r\n");
  TfrmMmlcplEditor& w = Start({Q("song.mml")});
  w.Editor()->insert(Q("r"));
  // StatusPanel1 shows 変更 while the document differs from its saved text and empties again after
  // the undo.
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel1")->text(), Q("変更"));
  w.Editor()->undo();
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel1")->text(), QString());
  w.NewDocument();  // no question: the text is the saved one
  EXPECT_TRUE(Prompts.Questions.empty());
  EXPECT_EQ(w.Document().Name(), Q("untitled.mml"));
}

// Every entry of the table stands in its menu, in the table's order.
TEST_F(EditorTest, MenusFollowTheActionTable) {
  TfrmMmlcplEditor& w = Start();
  const QList<QAction*> menus = w.menuBar()->actions();
  // The menu bar holds six top-level menus, one for each Place value up to Help.
  ASSERT_EQ(menus.size(), 6);
  std::vector<QStringList> expected(6);
  for (const TActionRow& row : TfrmMmlcplEditor::ActionRows()) {
    // Only rows whose Place is Help or lower belong to a menu; the others are skipped. Row
    // captions are held in code page 932 and converted before they are compared.
    if (row.Place <= TActionRow::Help) expected[static_cast<size_t>(row.Place)] << pelorund::FromCp932(row.Caption);
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    QStringList shown;
    for (QAction* entry : menus[static_cast<qsizetype>(i)]->menu()->actions()) {
      // Separators are skipped, so only the captions and their order are compared.
      if (!entry->isSeparator()) shown << entry->text();
    }
    EXPECT_EQ(shown, expected[i]) << menus[static_cast<qsizetype>(i)]->text().toStdString();
  }
  // WAV export sits between the import group and Exit, a separator on each side.
  const QList<QAction*> file = menus[0]->menu()->actions();
  // At least four entries are needed to read the last four from the end.
  ASSERT_GE(file.size(), 4);
  EXPECT_EQ(file[file.size() - 1]->text(), Q("終了(&X)"));
  EXPECT_TRUE(file[file.size() - 2]->isSeparator());
  EXPECT_EQ(file[file.size() - 3]->text(), Q("WAV書き出し(&W)..."));
  EXPECT_TRUE(file[file.size() - 4]->isSeparator());
}

TEST_F(EditorTest, SaveOfAnUntitledDocumentAsksForAName) {
  TfrmMmlcplEditor& w = Start();
  w.Editor()->setText(Q("%track1\r\n'あ c"));
  ASSERT_TRUE(w.Document().Modified());

  // The empty name cancels the save: the document stays untitled and modified.
  Prompts.FileNames = {QString()};
  EXPECT_FALSE(w.Document().Save());
  EXPECT_EQ(w.Document().Name(), Q("untitled.mml"));
  EXPECT_TRUE(w.Document().Modified());
  // Exactly one file dialog was asked for, and its filter list starts with the source-file entry.
  ASSERT_EQ(Prompts.Filters.size(), 1u);
  EXPECT_TRUE(Prompts.Filters[0].startsWith(Q("ソースファイル(*.mml)")));

  fs::create_directories(Root / "work" / "sub");
  Prompts.FileNames = {QString::fromStdString((Root / "work" / "sub" / "song.mml").string())};
  EXPECT_TRUE(w.Document().Save());
  EXPECT_EQ(w.Document().Name(), Q("song.mml"));
  EXPECT_EQ(w.windowTitle(), Q("song.mml - Pelorund"));
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel1")->text(), QString());
  // The file is written in code page 932, and a CR LF ends the last line as well.
  EXPECT_EQ(ReadFile(Root / "work" / "sub" / "song.mml"), Cp932("%track1\r\n'あ c\r\n"));
  // The document is held by its bare name in the directory of the file chosen last.
  EXPECT_EQ(fs::current_path(), Root / "work" / "sub");

  // A named document is saved without a dialog.
  w.Editor()->append(Q("\r\nd"));
  // A named document is written in place, so no further file name is taken from Prompts.
  EXPECT_TRUE(w.Document().Save());
  EXPECT_EQ(ReadFile(Root / "work" / "sub" / "song.mml"), Cp932("%track1\r\n'あ c\r\nd\r\n"));
}

TEST_F(EditorTest, SaveRefusesCharactersWithoutShiftJisForm) {
  TfrmMmlcplEditor& w = Start();
  WriteFile("song.mml", "old\r\n");
  w.Document().Load(Q("song.mml"));
  // The emoji has no code page 932 form. It stands on row 2 at column 3, after "e " (both counted
  // from 1).
  w.Editor()->setText(Q("c d\r\ne \U0001F3B5 f"));
  EXPECT_FALSE(w.Document().Save());
  ASSERT_EQ(Prompts.Errors.size(), 1u);
  EXPECT_EQ(Prompts.Errors[0], Q("シフトJISで表せない文字があります: 2 行 3 桁"));
  EXPECT_TRUE(w.Document().Modified());
  // The refused save leaves the file on disk as it was.
  EXPECT_EQ(ReadFile(Root / "work" / "song.mml"), "old\r\n");
}

TEST_F(EditorTest, DocumentFilesEndAtControlZAndAreSavedWithCrLf) {
  // The file mixes CR LF, a lone CR and a lone LF, then has a Ctrl-Z after "d". Each kind of line
  // end splits a line, and everything from the Ctrl-Z on is dropped, which gives the four lines a,
  // b, c and d.
  WriteFile("song.mml", "a\r\nb\rc\nd\x1aignored\r\n");
  TfrmMmlcplEditor& w = Start({Q("song.mml")});
  EXPECT_EQ(w.Editor()->lines(), 4);
  EXPECT_EQ(LineText(w, 3), Q("d"));
  w.Editor()->insert(Q("x"));
  EXPECT_TRUE(w.Document().Save());
  // The caret stands at the start, so "x" joins the first line; the save writes a CR LF after
  // every line.
  EXPECT_EQ(ReadFile(Root / "work" / "song.mml"), "xa\r\nb\r\nc\r\nd\r\n");
}

TEST_F(EditorTest, CloseQuestionCancelKeepsTheWindow) {
  TfrmMmlcplEditor& w = Start();
  w.show();
  w.Editor()->insert(Q("c"));

  Prompts.Answers = {QMessageBox::Cancel};
  // Cancel makes close() return false, so the window stays visible with its text and its MIDI port
  // still open.
  EXPECT_FALSE(w.close());
  ASSERT_EQ(Prompts.Questions.size(), 1u);
  EXPECT_EQ(Prompts.Questions[0].Caption, Q("Pelorund 終了処理"));
  EXPECT_EQ(Prompts.Questions[0].Text, Q("\"untitled.mml\"は、変更されています。\r\n保存しますか？"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(LineText(w, 0).startsWith(Q("c")));
  ASSERT_NE(w.Controller().Player(), nullptr);
  EXPECT_TRUE(w.Controller().Player()->MidiOut.IsOpen(w.Controller().Player()->MidiOut.CurrentPort));

  // Yes with the save dialog cancelled saves nothing, so the window stays too.
  Prompts.Answers = {QMessageBox::Yes};
  Prompts.FileNames = {QString()};
  // Prompts.FileNames supplies an empty name, which cancels the save dialog.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());

  Prompts.Answers = {QMessageBox::No};
  // No closes without saving, and closing releases the controller's player.
  EXPECT_TRUE(w.close());
  EXPECT_EQ(w.Controller().Player(), nullptr);
}

TEST_F(EditorTest, FirstStartWritesTheSettingsFile) {
  // The settings file must not exist before Start, so that the values checked below come from the
  // first start itself.
  const fs::path ini = Root / "app" / "pelorund.ini";
  ASSERT_FALSE(fs::exists(ini));
  TfrmMmlcplEditor& w = Start();
  const pelorund::TIniFile settings(ini);
  struct {
    const char* key;
    std::string value;
  } keys[] = {
      {"Top", "98"},
      {"Left", "451"},
      {"Height", "546"},
      {"Width", "707"},
      {"Font_FontName", Cp932("ＭＳ ゴシック")},
      {"Font_FontSize", "11"},
      {"Font_FontColor", "clNone"},
      {"Font_FontStyle", "0"},
      {"Font_FontCharset", "128"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // The "<missing>" default tells an absent key apart from one stored with an empty value.
    EXPECT_EQ(settings.ReadString("MainForm", k.key, "<missing>"), k.value);
  }
  EXPECT_EQ(w.width(), 707);
  EXPECT_EQ(w.height(), 546);
}

// StartGeometry reports the numbers as read, while the window's own size has a floor. A width of 0
// or 4 gives a window 320 wide, and a height of 3 gives 200. A key that is missing or no number
// falls back to the defaults seen here, and a font size of "x" keeps 11.
TEST_F(EditorTest, SettingsFileValues) {
  struct {
    const char* name;
    std::string file;
    editor_settings::TWindowGeometry geometry;
    int fontSize;
    int width;  // the window's: however small the stored size, the window stays usable
    int height;
  } cases[] = {
      {"all keys", "[MainForm]\r\nTop=10\r\nLeft=20\r\nHeight=500\r\nWidth=600\r\nFont_FontSize=14\r\n",
       {10, 20, 500, 600}, 14, 600, 500},
      {"width that is no number", "[MainForm]\r\nTop=1\r\nLeft=2\r\nHeight=400\r\nWidth=abc\r\n",
       {1, 2, 400, 0}, 11, 320, 400},
      {"missing keys", "[MainForm]\r\nFont_FontSize=x\r\n", {0, 640, 3, 4}, 11, 320, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is written before each Start, so each window reads only its own case.
    pelorund::WriteFileAtomic(Root / "app" / "pelorund.ini", c.file);
    TfrmMmlcplEditor& w = Start();
    EXPECT_EQ(w.StartGeometry().Top, c.geometry.Top);
    EXPECT_EQ(w.StartGeometry().Left, c.geometry.Left);
    EXPECT_EQ(w.StartGeometry().Height, c.geometry.Height);
    EXPECT_EQ(w.StartGeometry().Width, c.geometry.Width);
    EXPECT_EQ(w.Editor()->lexer()->font(0).pointSize(), c.fontSize);
    EXPECT_EQ(w.width(), c.width);
    EXPECT_EQ(w.height(), c.height);
  }
}

// A value of the form $ plus hex is read as four bytes, high to low: unused, blue, green, red. For
// $00FF8000, blue is FF, green 80 and red 00, which gives QColor(0, 128, 255).
TEST_F(EditorTest, FontColourFromTheSettingsFile) {
  struct {
    const char* value;
    QColor color;
  } cases[] = {
      {"clNavy", QColor(0, 0, 128)},
      {"$000000FF", QColor(255, 0, 0)},  // blue, green, red from the high byte down
      {"$00FF8000", QColor(0, 128, 255)},
      {"clNone", QColor(0, 0, 0)},
      {"bogus", QColor(0, 0, 0)},  // unreadable: the current colour stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    pelorund::WriteFileAtomic(Root / "app" / "pelorund.ini",
                              std::string("[MainForm]\r\nFont_FontColor=") + c.value + "\r\n");
    TfrmMmlcplEditor& w = Start();
    EXPECT_EQ(Child<TPelorundFountain>(w)->color(TPelorundFountain::Default), c.color);
    // The Ank colour does not follow the setting; it stays (128, 0, 0) in every case.
    EXPECT_EQ(Child<TPelorundFountain>(w)->color(TPelorundFountain::Ank), QColor(128, 0, 0));
  }
}

TEST_F(EditorTest, UnwritableSettingsFileDoesNotStopTheProgram) {
  TEditorEnvironment env = Environment();
  // The directory does not exist, so the settings file cannot be written.
  env.SettingsFile = Root / "app" / "no-such-dir" / "pelorund.ini";
  TfrmMmlcplEditor w({}, env);
  // The failed write raises no error prompt, and the window still opens on the template with its
  // narrowest width of 320.
  EXPECT_TRUE(Prompts.Errors.empty());
  EXPECT_EQ(w.Editor()->lines(), 124);
  EXPECT_EQ(w.StartGeometry().Width, 4);  // nothing could be written, so the defaults were read
  EXPECT_EQ(w.width(), 320);
}

TEST_F(EditorTest, CommandLineNamesTheDocument) {
  WriteFile("song.mml", Cp932("%track1 c あ\r\n"));
  // Arguments starting with "-" are skipped, the first remaining one names the document, and
  // "other.mml" is ignored.
  TfrmMmlcplEditor& w = Start({Q("-x"), Q("--y"), Q("song.mml"), Q("other.mml")});
  EXPECT_EQ(w.windowTitle(), Q("song.mml - Pelorund"));
  // The final CR LF ends the only line without adding an empty one, and the code page 932 bytes
  // are shown as あ.
  EXPECT_EQ(w.Editor()->lines(), 1);
  EXPECT_EQ(LineText(w, 0), Q("%track1 c あ"));
  EXPECT_FALSE(w.Document().Modified());
  EXPECT_TRUE(Prompts.Errors.empty());
}

// A file manager passes an absolute path; on this platform only "-" starts an option.
TEST_F(EditorTest, CommandLineNamesTheDocumentByAnAbsolutePath) {
  WriteFile("song.mml", "c d e\r\n");
  // An absolute path that does not start with "-" is taken as the document, not as an option.
  TfrmMmlcplEditor& w = Start({QString::fromStdString((Root / "work" / "song.mml").string())});
  EXPECT_TRUE(Prompts.Errors.empty());
  EXPECT_EQ(w.windowTitle(), Q("song.mml - Pelorund"));
  EXPECT_EQ(LineText(w, 0), Q("c d e"));
}

TEST_F(EditorTest, CommandLineFileInAnotherDirectory) {
  fs::create_directories(Root / "work" / "songs");
  pelorund::WriteFileAtomic(Root / "work" / "songs" / "tune.mml", "c d e\r\n");
  // A relative path with a directory is kept whole for reading and saving, while the document's
  // name is only the base name.
  TfrmMmlcplEditor& w = Start({Q("songs/tune.mml")});
  EXPECT_EQ(w.Document().Name(), Q("tune.mml"));
  EXPECT_EQ(LineText(w, 0), Q("c d e"));
  // Saving writes the file that was read, not one of that name in the start directory.
  w.Editor()->insert(Q("r "));
  EXPECT_TRUE(w.Document().Save());
  EXPECT_EQ(ReadFile(Root / "work" / "songs" / "tune.mml"), "r c d e\r\n");
  EXPECT_FALSE(fs::exists(Root / "work" / "tune.mml"));
}

TEST_F(EditorTest, UnreadableCommandLineFileStillStartsTheWindow) {
  // The file cannot be read, so one error starting ファイルを読み込めません is shown. The window still starts
  // on the template, with a player and its two-entry device list.
  TfrmMmlcplEditor& w = Start({Q("missing.mml")});
  ASSERT_EQ(Prompts.Errors.size(), 1u);
  EXPECT_TRUE(Prompts.Errors[0].startsWith(Q("ファイルを読み込めません: ")));
  EXPECT_EQ(w.Document().Name(), Q("untitled.mml"));
  EXPECT_EQ(w.Editor()->lines(), 124);
  EXPECT_NE(w.Controller().Player(), nullptr);
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->count(), 2);
}

// The box counts the song's %TRACK commands from 1 and puts the caret on the command itself.
TEST_F(EditorTest, TrackJumpWalksTheTracks) {
  TfrmMmlcplEditor& w = Start();
  EXPECT_EQ(Child<QLabel>(w, "TrackJumpLabel")->text(), Q("トラック"));
  QSpinBox* box = Child<QSpinBox>(w, "TrackJump");
  // The range runs from 1 to the number of %track commands: 17 for the template.
  EXPECT_EQ(box->minimum(), 1);
  EXPECT_EQ(box->maximum(), 17);  // %track0 to %track16
  struct {
    int set;
    int value;
    int line;  // 0-based; the caret stands on the "%"
  } cases[] = {
      {2, 2, 16},     // %track1
      {17, 17, 121},  // %track16
      {18, 17, 121},  // no further track
      {1, 1, 3},      // %track0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    box->setValue(c.set);
    // JumpToTrack is also called directly, because setValue with an unchanged value emits no
    // change. A value of 18 is clamped to 17 by the box's maximum and lands on %track16.
    w.JumpToTrack();  // also when the value did not change
    EXPECT_EQ(box->value(), c.value);
    EXPECT_EQ(Caret(w), std::make_pair(c.line, 0));
  }
}

TEST_F(EditorTest, TrackJumpSkipsCommentsAndOtherCommands) {
  TfrmMmlcplEditor& w = Start();
  w.show();
  const QString filler(300, QLatin1Char('c'));
  w.Editor()->setText(Q("{%TRACKNAME x}\r\n' %track9\r\nあ%Track1 c ") + filler + Q("\r\n\tｱ%TRACK2 %TRACKNAME"));
  QTest::qWait(600);  // the range follows the text after a pause
  QSpinBox* box = Child<QSpinBox>(w, "TrackJump");
  EXPECT_EQ(box->maximum(), 2);
  // Scrolled to the right, a jump brings the line start back into view.
  w.Editor()->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 2000UL);
  box->setValue(2);
  EXPECT_EQ(Caret(w), std::make_pair(3, 2));  // tab, ｱ
  EXPECT_EQ(w.Editor()->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
  box->setValue(1);
  EXPECT_EQ(Caret(w), std::make_pair(2, 1));  // あ

  // The text has no %track command, so a jump leaves the box at 1 and puts the caret at the start
  // of the text.
  w.Editor()->setText(Q("c d e"));
  QTest::qWait(600);
  w.JumpToTrack();
  EXPECT_EQ(box->value(), 1);
  EXPECT_EQ(Caret(w), std::make_pair(0, 0));
  w.Editor()->setModified(false);
}

// The numbers stand right-aligned a few pixels in from the margin's edge; the margin must hold
// the widest of them whole, however many lines the document has.
TEST_F(EditorTest, LineNumberMarginHoldsEveryDigit) {
  TfrmMmlcplEditor& w = Start();
  QsciScintilla& editor = *w.Editor();
  // The line counts cross the steps from four to five and to six digits.
  for (const int lines : {1, 9999, 10000, 123456}) {
    SCOPED_TRACE(lines);
    // lines - 1 line ends make exactly `lines` lines, and the last line's number is the widest.
    editor.setText(QStringLiteral("\r\n").repeated(lines - 1));
    ASSERT_EQ(editor.lines(), lines);
    const QByteArray number = QByteArray::number(lines);
    // The width of the last line's number is measured in the margin's own style and compared with
    // the margin width plus Scintilla's gap.
    const long numberWidth = editor.SendScintilla(
        QsciScintillaBase::SCI_TEXTWIDTH, static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER),
        number.constData());
    const long padding = 3;  // Scintilla's gap right of the number
    EXPECT_GE(editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL), numberWidth + padding);
  }
}

// In a narrow window the long panels give way; no panel is drawn over another.
TEST_F(EditorTest, StatusPanelsDoNotOverlapInANarrowWindow) {
  TfrmMmlcplEditor& w = Start();
  w.show();
  Child<QLabel>(w, "StatusPanel3")->setText(Q("コンパイル終了（Warning） a long message that needs room"));
  // The layout is checked at a wide and two narrow widths; processEvents lets the layout follow
  // each resize before the labels are measured.
  for (const int width : {900, 480, 400}) {
    SCOPED_TRACE(width);
    w.resize(width, 300);
    QApplication::processEvents();
    QList<QLabel*> labels;
    for (QLabel* label : w.findChildren<QLabel*>())
      if (label->isVisible() && w.statusBar()->isAncestorOf(label)) labels.push_back(label);
    ASSERT_GE(labels.size(), 5);
    for (qsizetype i = 0; i < labels.size(); ++i) {
      for (qsizetype j = i + 1; j < labels.size(); ++j) {
        // Each rectangle is mapped to window coordinates, so labels with different parents can be
        // compared.
        const QRect a(labels[i]->mapTo(&w, QPoint(0, 0)), labels[i]->size());
        const QRect b(labels[j]->mapTo(&w, QPoint(0, 0)), labels[j]->size());
        EXPECT_FALSE(a.intersects(b)) << labels[i]->objectName().toStdString() << " / "
                                      << labels[j]->objectName().toStdString();
      }
    }
  }
}

TEST_F(EditorTest, StatusBarShowsCaretModifiedAndInsertMode) {
  TfrmMmlcplEditor& w = Start();
  w.show();
  w.Editor()->setText(Q("c\r\n\tあa"));
  // Index 3 on row 2 stands after the tab, あ and a. That is four bytes in code page 932, and the
  // column counts from 1, so it reads 5.
  w.Editor()->setCursorPosition(1, 3);
  QCoreApplication::processEvents();  // the control reports caret moves when it updates its view
  // One byte for the tab, two for the double-byte character, one for the letter.
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel0")->text(), Q("    2 行:   5 桁"));
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel1")->text(), Q("変更"));
  w.ToggleOverwrite();
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel2")->text(), Q("上書"));
  EXPECT_TRUE(w.Editor()->overwriteMode());
  w.ToggleOverwrite();
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel2")->text(), Q("挿入"));
  // ShowStatus puts each CR LF line end as a single space, so the message fits on one panel line.
  w.ShowStatus(Q("a\r\nb\r\nc"));
  EXPECT_EQ(Child<QLabel>(w, "StatusPanel3")->text(), Q("a b c"));
}

TEST_F(EditorTest, DeviceListAndDeviceChoice) {
  TfrmMmlcplEditor& w = Start();
  ASSERT_EQ(Child<QComboBox>(w, "DeviceBox")->count(), 2);
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->itemText(0), Q("既定のMIDIデバイス"));
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->itemText(1), Q("Recorder"));
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->currentIndex(), 0);
  Child<QComboBox>(w, "DeviceBox")->setCurrentIndex(1);
  // Choosing entry 1 opens device 0, after the default device was opened as -1 at start.
  EXPECT_EQ(Recording->OpenedDevices(), (std::vector<int>{-1, 0}));
}

// Without a MIDI port or an audio output the window opens as usual; the device list says the
// device cannot be opened, and play says so instead of moving the position bar in silence.
TEST_F(EditorTest, ADeviceThatCannotOpenIsShownAndNotPretendedTo) {
  // FailOpen makes the recording device refuse to open. The window still starts on the template,
  // and the default entry carries the （開けません） suffix.
  Recording->FailOpen = true;
  TfrmMmlcplEditor& w = Start();
  EXPECT_TRUE(Prompts.Errors.empty());
  EXPECT_EQ(w.Editor()->lines(), 124);  // the template
  EXPECT_EQ(w.windowTitle(), Q("untitled.mml - Pelorund"));
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->itemText(0), Q("既定のMIDIデバイス（開けません）"));

  w.Editor()->setText(Q("t240 c d e"));
  // Run on a port that cannot open shows one error and starts neither a compile nor play.
  w.Run();
  ASSERT_EQ(Prompts.Errors.size(), 1u);
  EXPECT_EQ(Prompts.Errors[0], Q("MIDIポートが開けません。"));
  EXPECT_FALSE(w.Controller().Compiling());
  EXPECT_FALSE(w.Controller().Playing());

  // A device that opens later plays.
  Recording->FailOpen = false;
  QSignalSpy finished(&w.Controller(), &TCompilePlayController::CompileFinished);
  w.Run();
  ASSERT_TRUE(finished.wait(60000));
  EXPECT_TRUE(w.Controller().Playing());
  EXPECT_EQ(Child<QComboBox>(w, "DeviceBox")->itemText(0), Q("既定のMIDIデバイス"));
  w.Stop();
  w.Editor()->setModified(false);
}

// The four check marks of the File menu, below SMFインポート.
std::vector<QAction*> ImportMarks(TfrmMmlcplEditor& w) {
  // Every checkable entry of the menu titled ファイル(&F) is collected in menu order. The import test
  // sets them by that order.
  std::vector<QAction*> marks;
  for (QAction* top : w.menuBar()->actions()) {
    if (top->text() != Q("ファイル(&F)")) continue;
    for (QAction* entry : top->menu()->actions()) {
      if (entry->isCheckable()) marks.push_back(entry);
    }
  }
  return marks;
}

// A format 0 file at 96 ticks per quarter: tempo 120, volume 100, expression 80, a C4 at
// velocity 100 bent up after an eighth, then a C5 at velocity 80.
std::string ImportSmf() {
  const std::string events(
      "\x00\xFF\x51\x03\x07\xA1\x20"
      "\x00\xB0\x07\x64\x00\xB0\x0B\x50"
      "\x00\x90\x3C\x64\x30\xE0\x00\x50\x30\x80\x3C\x00"
      "\x00\x90\x48\x50\x60\x80\x48\x00"
      "\x00\xFF\x2F\x00",
      39);
  // The header is 14 bytes. The track length is written as three zero bytes and one byte holding
  // events.size(), 39, which works only while the events stay under 256 bytes.
  const std::string header("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
  return header + "MTrk" + std::string("\x00\x00\x00", 3) + static_cast<char>(events.size()) + events;
}

TEST_F(EditorTest, ImportFollowsTheFiveOptionMarks) {
  WriteFile("imp.mid", ImportSmf());
  struct {
    const char* name;
    bool bend, mix, velocity, octave, exact;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"no mark", false, false, false, false, false, {"x-20", "u-27", ">c"}, {"y+2048", "%octrev", "c4,4,100"}},
      {"Y commands", true, false, false, false, false, {"y+2048"}, {}},
      {"XV combined", false, true, false, false, false, {"v-22", "v-16"}, {"x-20"}},
      {"direct velocity", false, false, true, false, false, {"c4,4,100"}, {"u-27"}},
      {"octave signs reversed", false, false, false, true, false, {"%octrev", "<c"}, {">c"}},
      {"exact", false, false, false, false, true, {"%timebase ", " @ch1\r\n"}, {"$mute01", "%octrev"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmMmlcplEditor& w = Start();
    const std::vector<QAction*> marks = ImportMarks(w);
    ASSERT_EQ(marks.size(), 5u);
    // Each new window starts with every mark cleared, so each case sets all five itself.
    for (QAction* mark : marks) EXPECT_FALSE(mark->isChecked());
    marks[0]->setChecked(c.bend);
    marks[1]->setChecked(c.mix);
    marks[2]->setChecked(c.velocity);
    marks[3]->setChecked(c.octave);
    marks[4]->setChecked(c.exact);
    // The file dialog returns the absolute path of imp.mid.
    Prompts.FileNames = {QString::fromStdString((Root / "work" / "imp.mid").string())};
    w.Import();
    ASSERT_TRUE(Prompts.Errors.empty());
    EXPECT_TRUE(Prompts.Filters.back().startsWith(Q("スタンダードMIDIファイル(*.mid)")));
    const QString text = w.Editor()->text();
    // Only the non-exact layouts carry the "%track1  $mute01" track line; the exact case checks
    // its own pieces instead.
    if (!c.exact) {
      EXPECT_TRUE(text.contains(Q("\r\n%track1  $mute01\r\n")));
    }
    for (const char* piece : c.present) EXPECT_TRUE(text.contains(Q(piece))) << piece;
    for (const char* piece : c.absent) EXPECT_FALSE(text.contains(Q(piece))) << piece;
    EXPECT_EQ(w.windowTitle(), Q("untitled.mml - Pelorund"));
    // The imported text opens as an unmodified, untitled document with the caret at its start.
    EXPECT_FALSE(w.Document().Modified());
    EXPECT_EQ(Caret(w), std::make_pair(0, 0));
  }
}

// A cancelled command leaves the document exactly as it was: name, text and modified mark.
TEST_F(EditorTest, ImportCancelledLeavesTheDocumentAsItWas) {
  WriteFile("song.mml", "c d e\r\n");
  TfrmMmlcplEditor& w = Start({Q("song.mml")});
  w.Editor()->insert(Q("r "));
  // Import first asks whether to save the modified document. No, followed by an empty name from
  // the file dialog, ends the command without changes.
  Prompts.Answers = {QMessageBox::No};
  Prompts.FileNames = {QString()};
  w.Import();
  ASSERT_EQ(Prompts.Questions.size(), 1u);
  EXPECT_EQ(Prompts.Questions[0].Caption, Q("ファイルを開く"));
  EXPECT_EQ(Prompts.Questions[0].Text, SaveQuestion("song.mml"));
  EXPECT_EQ(LineText(w, 0), Q("r c d e"));
  EXPECT_EQ(w.windowTitle(), Q("song.mml - Pelorund"));
  EXPECT_TRUE(w.Document().Modified());
  // Save still writes the file that was opened, without asking for a name.
  EXPECT_TRUE(w.Document().Save());
  EXPECT_EQ(ReadFile(Root / "work" / "song.mml"), "r c d e\r\n");
}

TEST_F(EditorTest, ImportOfAFileThatIsNoSmfKeepsTheText) {
  fs::create_directories(Root / "work" / "midi");
  WriteFile("midi/bad.mid", "not a MIDI file");
  WriteFile("song.mml", "c d e\r\n");
  TfrmMmlcplEditor& w = Start({Q("song.mml")});
  Prompts.FileNames = {QString::fromStdString((Root / "work" / "midi" / "bad.mid").string())};
  w.Import();
  ASSERT_EQ(Prompts.Errors.size(), 1u);
  // The error names the missing MThd header, and the text stays as it was.
  EXPECT_TRUE(Prompts.Errors[0].contains(Q("MThd")));
  EXPECT_EQ(LineText(w, 0), Q("c d e"));
  EXPECT_EQ(w.windowTitle(), Q("song.mml - Pelorund"));
  // The document is still the file it was read from, not one of that name beside the MIDI file.
  w.Editor()->insert(Q("r "));
  // The save goes back to song.mml in work, not beside the MIDI file chosen in the dialog.
  EXPECT_TRUE(w.Document().Save());
  EXPECT_EQ(ReadFile(Root / "work" / "song.mml"), "r c d e\r\n");
  EXPECT_FALSE(fs::exists(Root / "work" / "midi" / "song.mml"));
}

TEST_F(EditorTest, VersionWindowAndHelp) {
  // manual.md is written into the app directory before Start, with a heading whose anchor is
  // 2-notes-and-rests.
  pelorund::WriteFileAtomic(Root / "app" / "manual.md",
                            "# Manual\n\nSee [notes](#2-notes-and-rests).\n\n## 2 Notes and rests\n\n"
                            "The `c` command plays a note.\n");
  TfrmMmlcplEditor& w = Start();
  w.ShowAbout();
  EXPECT_TRUE(Child<TfrmAbout>(w)->isVisible());
  EXPECT_EQ(Child<TfrmAbout>(w)->windowTitle(), Q("バージョン情報"));
  QTest::mouseClick(Child<TfrmAbout>(w)->lblLink, Qt::LeftButton);
  // The link click is recorded in Prompts.Opened with the label's text.
  EXPECT_EQ(Prompts.Opened, QStringList{Child<TfrmAbout>(w)->lblLink->text()});

  w.ShowHelp();
  EXPECT_TRUE(Child<TfrmHelp>(w)->isVisible());
  EXPECT_TRUE(Child<TfrmHelp>(w)->Browser->toPlainText().contains(Q("plays a note")));
  // ShowHeading returns true and puts the cursor on the heading's block when the anchor exists,
  // and false when it does not.
  EXPECT_TRUE(Child<TfrmHelp>(w)->ShowHeading(Q("2-notes-and-rests")));
  EXPECT_EQ(Child<TfrmHelp>(w)->Browser->textCursor().block().text(), Q("2 Notes and rests"));
  EXPECT_FALSE(Child<TfrmHelp>(w)->ShowHeading(Q("no-such-heading")));
}

TEST_F(EditorTest, HelpShowsTheJapaneseManualAndTheEnglishOneOnRequest) {
  TEditorEnvironment env = Environment();
  env.ManualFile = Root / "app" / "manual.ja.md";
  env.EnglishManualFile = Root / "app" / "manual.md";
  pelorund::WriteFileAtomic(env.ManualFile, "# マニュアル\n\n音符を書きます。\n");
  pelorund::WriteFileAtomic(env.EnglishManualFile, "# Manual\n\nWrite notes.\n");
  // The window is built directly on the changed environment, so both manual paths point at the
  // files written above.
  TfrmMmlcplEditor w({}, env);
  w.ShowHelp();
  TfrmHelp* help = Child<TfrmHelp>(w);
  EXPECT_TRUE(help->Browser->toPlainText().contains(Q("音符を書きます")));
  ASSERT_TRUE(help->btnLanguage->isVisibleTo(help));
  EXPECT_EQ(help->btnLanguage->text(), Q("English"));
  // The button switches between the two manuals and always names the language not shown, so its
  // text flips from English to 日本語 and back.
  QTest::mouseClick(help->btnLanguage, Qt::LeftButton);
  EXPECT_TRUE(help->Browser->toPlainText().contains(Q("Write notes")));
  EXPECT_EQ(help->btnLanguage->text(), Q("日本語"));
  QTest::mouseClick(help->btnLanguage, Qt::LeftButton);
  EXPECT_TRUE(help->Browser->toPlainText().contains(Q("音符を書きます")));
  w.Editor()->setModified(false);
}

}  // namespace
}  // namespace app_test
