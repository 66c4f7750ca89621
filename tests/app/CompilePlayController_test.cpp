// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompilePlayU.h"

#include <QSignalSpy>

#include "AppTestSupport.h"
#include "playback/smf_play.h"

namespace app_test {
namespace {

// The controller on its own: a request in, signals out; no window.
class ControllerTest : public EditorTest {
 protected:
  // SetUp builds the controller over the chord table from the source tree and the app directory
  // under Root. Its device factory hands out the shared Recording, so every test can read the
  // bytes that were sent. OpenDefault has to succeed before any test runs, so a failure stops here
  // rather than at a later Run.
  void SetUp() override {
    EditorTest::SetUp();
    Controller = std::make_unique<TCompilePlayController>(fs::path(SOURCE_DIR) / "data" / "chord.ini", Root / "app",
                                                          RecordingFactory(Recording));
    ASSERT_TRUE(Controller->OpenDefault());
  }
  void TearDown() override {
    // The controller, and any player it holds, is released before the base TearDown, while Root
    // and Recording still exist.
    Controller.reset();
    EditorTest::TearDown();
  }

  /// Compiles `source` into app/song.mid and waits for the outcome.
  void Compile(const std::string& source) {
    // The spy is made before Run, so a compile that finishes quickly is still counted.
    QSignalSpy finished(Controller.get(), &TCompilePlayController::CompileFinished);
    // The request carries the source, the output path, the source again and no last value. Run
    // returning false means nothing was started.
    ASSERT_TRUE(Controller->Run({source, Root / "app" / "song.mid", source, std::nullopt}));
    ASSERT_TRUE(Controller->Compiling());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(Controller->Compiling());
  }

  std::unique_ptr<TCompilePlayController> Controller;
};

TEST_F(ControllerTest, DeviceListStartsWithTheDefaultDevice) {
  EXPECT_EQ(Controller->Devices(), (QStringList{Q("既定のMIDIデバイス"), Q("Recorder")}));
  Controller->SelectDevice(1);
  // OpenDefault opened device -1 for the default entry; choosing list entry 1 then opened device
  // 0.
  EXPECT_EQ(Recording->OpenedDevices(), (std::vector<int>{-1, 0}));
}

TEST_F(ControllerTest, ReportsTheOutcomeOfACompile) {
  struct {
    const char* name;
    std::string source;
    QString lastStatus;
    bool playing;
    int errorRow;  // 0: no error
    bool warnings;
  } cases[] = {
      {"plays", "t240 l8 c d", Q("コンパイル終了"), true, 0, false},
      {"warnings still play", "@ch20 t240 c", Q("コンパイル終了（Warning）"), true, 0, true},
      {"error", "c\r\nd ? e", Q("停止:[Y2,X3]: ｢?｣ : 未定義のコマンド又は文法エラーです."), false, 2, false},
      {"nothing to play", "' a comment", Q("作成したSMFが見つかりません"), false, 0, false},
  };
  // Every case compiles on the same controller, and the Stop at the end of the loop leaves it idle
  // for the next case. The spies are made per case, so their counts cover only that compile.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QSignalSpy status(Controller.get(), &TCompilePlayController::StatusChanged);
    QSignalSpy errors(Controller.get(), &TCompilePlayController::ErrorAt);
    QSignalSpy warnings(Controller.get(), &TCompilePlayController::Warnings);
    QSignalSpy started(Controller.get(), &TCompilePlayController::PlayStarted);
    Compile(c.source);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.first().at(0).toString(), QString());  // the old status is cleared first
    EXPECT_EQ(status.last().at(0).toString(), c.lastStatus);
    EXPECT_EQ(Controller->Playing(), c.playing);
    EXPECT_EQ(started.count(), c.playing ? 1 : 0);
    EXPECT_EQ(errors.count(), c.errorRow > 0 ? 1 : 0);
    if (c.errorRow > 0) {
      EXPECT_EQ(errors.first().at(0).toInt(), c.errorRow);
    }
    EXPECT_EQ(warnings.count(), c.warnings ? 1 : 0);
    // The backup holds exactly the source bytes, also when the compile stops on an error or yields
    // nothing to play.
    EXPECT_EQ(ReadFile(Controller->BackupFile()), c.source);
    Controller->Stop();
    EXPECT_FALSE(Controller->Playing());
  }
}

TEST_F(ControllerTest, AnUnwritableBackupCompilesNothing) {
  // A directory at the backup path makes the write fail, so Run returns false and emits Failed
  // once without starting a compile.
  fs::create_directories(Controller->BackupFile());  // a directory where the backup should go
  QSignalSpy failed(Controller.get(), &TCompilePlayController::Failed);
  EXPECT_FALSE(Controller->Run({"c", Root / "app" / "song.mid", "c", std::nullopt}));
  EXPECT_FALSE(Controller->Compiling());
  EXPECT_EQ(failed.count(), 1);
}

TEST_F(ControllerTest, ShutdownLetsTheDeviceGo) {
  Compile("t60 l1 c d e");
  ASSERT_TRUE(Controller->Playing());
  // Shutdown releases the player; after it Run refuses new work, even though nothing else about
  // the controller changed.
  Controller->Shutdown();
  EXPECT_EQ(Controller->Player(), nullptr);
  EXPECT_FALSE(Controller->Playing());
  EXPECT_FALSE(Controller->Run({"c", Root / "app" / "song.mid", "c", std::nullopt}));
}

}  // namespace
}  // namespace app_test
