// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WavExportU.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

#include "AppTestSupport.h"

namespace app_test {
namespace {

// Fixture that starts a WAV export into the test's work directory and reads the outcome from the
// status panel. The caller attaches a spy to Finished and waits, because the render runs on after
// ExportWav has returned.
class WavExportTest : public EditorTest {
 protected:
  /// Runs "WAV書き出し" into work/`name`; the spy sees its end.
  void Export(TfrmMmlcplEditor& w, const char* name) {
    // The prompt stub answers the save dialog with this one path, so ExportWav never shows a real
    // file chooser.
    Prompts.FileNames = {QString::fromStdString((Root / "work" / name).string())};
    w.ExportWav();
  }
  static QString Status(const TfrmMmlcplEditor& w) { return Child<QLabel>(w, "StatusPanel3")->text(); }
};

TEST_F(WavExportTest, WritesTheSongAsAWavFile) {
  TfrmMmlcplEditor& w = Start();
  w.Editor()->setText(Q("t240 l8 c e g"));
  // The spy is attached before Export so that a Finished signal sent early is still recorded.
  QSignalSpy finished(Child<TWavExport>(w), &TWavExport::Finished);
  Export(w, "song.wav");
  // Right after ExportWav returns, the render is expected to be still running, with its progress
  // dialog up.
  ASSERT_TRUE(Child<TWavExport>(w)->Running());
  ASSERT_NE(nullptr, Child<TWavExport>(w)->Dialog());
  ASSERT_TRUE(finished.wait(120000));
  // The first argument of Finished is the success flag.
  EXPECT_TRUE(finished.front()[0].toBool());
  // The progress dialog is expected to be gone once Finished has been sent.
  EXPECT_EQ(nullptr, Child<TWavExport>(w)->Dialog());
  // Only the four-byte RIFF header is checked, not the audio data.
  EXPECT_EQ("RIFF", ReadFile(Root / "work" / "song.wav").substr(0, 4));
  EXPECT_TRUE(Status(w).startsWith(Q("WAV書き出し終了: "))) << Status(w).toStdString();
  EXPECT_TRUE(Prompts.Errors.empty());
}

TEST_F(WavExportTest, CancelStopsTheRenderAndLeavesTheFileAsItWas) {
  TfrmMmlcplEditor& w = Start();
  std::string song = "t30 l1";
  for (int i = 0; i < 400; ++i) song += " c";  // nearly an hour of music
  w.Editor()->setText(Q(song.c_str()));
  // The existing file holds known content, so the test can show that a cancelled export leaves it
  // untouched.
  WriteFile("long.wav", "older");
  QSignalSpy finished(Child<TWavExport>(w), &TWavExport::Finished);
  Export(w, "long.wav");
  ASSERT_NE(nullptr, Child<TWavExport>(w)->Dialog());
  QPushButton* cancel = Child<TWavExport>(w)->Dialog()->findChild<QPushButton*>();
  ASSERT_NE(nullptr, cancel);
  EXPECT_EQ(Q("中止"), cancel->text());
  cancel->click();
  ASSERT_TRUE(finished.wait(120000));
  EXPECT_FALSE(finished.front()[0].toBool());
  // A cancelled export reports failure in the first argument and true in the second.
  EXPECT_TRUE(finished.front()[1].toBool());
  EXPECT_EQ("older", ReadFile(Root / "work" / "long.wav"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(Root / "work"), fs::directory_iterator()));  // no temporary left
  EXPECT_EQ(Q("WAV書き出しを中止しました"), Status(w));
  EXPECT_TRUE(Prompts.Errors.empty());
}

TEST_F(WavExportTest, ACompileErrorIsShownAndNothingIsWritten) {
  TfrmMmlcplEditor& w = Start();
  w.Editor()->setText(Q("c d %bogus"));
  QSignalSpy finished(Child<TWavExport>(w), &TWavExport::Finished);
  Export(w, "bad.wav");
  ASSERT_TRUE(finished.wait(120000));
  ASSERT_EQ(1u, Prompts.Errors.size());
  // The compile error reaches the user as one error prompt, and the test compares its text,
  // position included, verbatim.
  EXPECT_EQ(Q("停止:[Y1,X10]: ｢%bogus｣ : 未定義のコマンド又は文法エラーです."), Prompts.Errors.front());
  EXPECT_FALSE(fs::exists(Root / "work" / "bad.wav"));
}

}  // namespace
}  // namespace app_test
