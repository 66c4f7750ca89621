// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompilePlayU.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "editing/DocumentTextU.h"
#include "common/FileUtils.h"
#include "compiler/CompilerU.h"
#include "compiler/SourceCheckU.h"
#include "playback/smf_play.h"
#include "playback/smf_play_texts.h"

namespace fs = std::filesystem;
using pelorund::FromCp932;

/// One background compile: what it works on and what it brings back.
struct TCompilePlayController::TJob {
  // The compiler belongs to the job; the worker thread reaches the job only through a raw pointer
  // while job_ keeps it alive.
  std::unique_ptr<TCompiler> Compiler;
  TFuncResult Result;
  fs::path Output;
  fs::path LogFile;
  bool Failed = false;  // a file could not be written
  std::string Error;
  std::shared_ptr<TSourceMap> Map;  // where each note came from, in offsets of EditorText
  std::string EditorText;
  // Honoured only when the map survives MapSongToText; otherwise playback starts at tick 0.
  std::optional<size_t> PlayFrom;
};

// backupFile_ is built from appDir_, which works because appDir_ is declared before it and so is
// initialised first.
TCompilePlayController::TCompilePlayController(fs::path chordIni, fs::path appDir, TMidiBackendFactory factory,
                                               QObject* parent)
    : QObject(parent),
      chordIni_(std::move(chordIni)),
      appDir_(std::move(appDir)),
      backupFile_(appDir_ / "pelorund.bak"),
      player_(std::make_unique<TSmfPlayer>(std::move(factory))),
      timer_(new QTimer(this)) {
  timer_->setInterval(300);
  // Ticks every 300 ms, but it reports a position only while a song is playing and the player
  // still exists.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (playing_ && player_) emit PositionChanged(player_->Position);
  });
}

TCompilePlayController::~TCompilePlayController() {
  // Joining the worker first means it cannot write to the job or the player while the members are
  // being torn down.
  if (thread_.joinable()) thread_.join();
  timer_->stop();
  if (player_) player_->Stop();
}

QStringList TCompilePlayController::Devices() const {
  QStringList names;
  for (const std::string& line : doc_text::SplitLines(player_->MidiOut.GetDeviceList())) names << FromCp932(line);
  return names;
}

bool TCompilePlayController::OpenDefault() { return SelectDevice(0); }

bool TCompilePlayController::SelectDevice(int index) {
  Stop();
  if (!player_) return false;
  device_ = index;
  if (!player_->MidiOut.Close()) player_->Close();
  // Device index 0, the default, becomes port -1; index n becomes port n-1. If closing the port
  // fails, the whole player is closed instead.
  const bool open = player_->MidiOut.Open(index - 1);
  emit DeviceOpened(open);
  return open;
}

bool TCompilePlayController::EnsureDevice() {
  if (!player_) return false;
  // An open port is kept as it is; otherwise the last chosen index, device_, is opened again.
  return player_->MidiOut.IsOpen(player_->MidiOut.CurrentPort) || SelectDevice(device_);
}

void TCompilePlayController::Stop() {
  timer_->stop();
  // PlayStopped goes out even when nothing is playing; resetting the position and playing_ happens
  // only during playback.
  emit PlayStopped();
  if (!playing_) return;
  QCoreApplication::processEvents();
  if (player_ && player_->Playing) player_->Stop();
  emit PositionChanged(0);
  playing_ = false;
}

void TCompilePlayController::Shutdown() {
  if (thread_.joinable()) thread_.join();
  job_.reset();
  timer_->stop();
  playing_ = false;
  // Resetting the player last makes Player() return nullptr, and Run, SelectDevice and CompileDone
  // all give up once player_ is null.
  player_.reset();
}

bool TCompilePlayController::Run(TCompileRequest request) {
  if (Compiling() || !player_) return false;
  Stop();
  emit StatusChanged(QString());
  // Without a device the song is not played, rather than a position bar moving in silence.
  if (!EnsureDevice()) {
    emit Failed(FromCp932(smf_play_texts::kPortUnavailable));
    return false;
  }
  // Polls every 100 ms, handling events each turn, and calls Stop again until the player reports
  // that it has stopped.
  while (player_->Playing) {
    QThread::msleep(100);
    QCoreApplication::processEvents();
    if (player_ && player_->Playing) player_->Stop();
  }
  auto job = std::make_unique<TJob>();
  job->Compiler = std::make_unique<TCompiler>(chordIni_);
  // The map is shared because PlayStarted hands it to receivers, and they outlive the job, which
  // ends in CompileDone.
  job->Map = std::make_shared<TSourceMap>();
  job->Compiler->SourceMap = job->Map.get();
  job->EditorText = std::move(request.EditorText);
  job->PlayFrom = request.PlayFrom;
  try {
    // The compiler reads its source from this backup file, so the file has to be written before
    // LoadSource.
    pelorund::WriteFileAtomic(backupFile_, request.Source);
  } catch (const std::exception& error) {
    emit Failed(pelorund::ErrorText(error));
    return false;  // nothing is compiled
  }
  job->Output = std::move(request.Output);
  job->LogFile = appDir_ / "CompileLog.txt";
  // A failed load emits no Failed signal; the job is dropped and the busy state is cleared.
  if (!job->Compiler->LoadSource(backupFile_)) {
    emit BusyChanged(false);
    return false;
  }
  emit StatusChanged(FromCp932(app_texts::kStatusCompiling));
  emit BusyChanged(true);
  // Setting job_ before the thread starts makes Compiling() true and refuses a second Run until
  // CompileDone takes the job back.
  job_ = std::move(job);
  // The compile runs beside the window; the window only learns its outcome when it has ended.
  thread_ = std::jthread([this, job = job_.get()] {
    try {
      job->Compiler->Compile(job->Output, job->Result, job->LogFile);
      // A map that cannot be matched to the editor text is dropped, so PlayFrom is ignored and
      // PlayStarted gets an empty map.
      if (job->Map && !MapSongToText(*job->Map, job->EditorText)) job->Map.reset();
    } catch (const std::exception& error) {
      job->Failed = true;
      // Stored raw; CompileDone later reads it as UTF-8 or as code page 932.
      job->Error = error.what();
    }
    // The queued call runs CompileDone on the controller's own thread, not on the worker.
    QMetaObject::invokeMethod(this, &TCompilePlayController::CompileDone, Qt::QueuedConnection);
  });
  return true;
}

void TCompilePlayController::CompileDone() {
  if (thread_.joinable()) thread_.join();
  // Taking job_ makes Compiling() false again; after Shutdown no job or player remains, and the
  // function returns without any signals.
  const std::unique_ptr<TJob> job = std::move(job_);
  if (!job || !player_) return;
  const TFuncResult& result = job->Result;
  if (job->Failed) {
    emit Failed(pelorund::FromUtf8OrCp932(job->Error));
  } else if (!result.Ok) {
    emit StatusChanged(FromCp932(app_texts::kStatusCompileError));
    emit ErrorAt(result.Row, result.Column);
    // This status follows the generic compile-error status and replaces it with the compiler's own
    // message.
    emit StatusChanged(FromCp932(result.Message));
  } else {
    if (result.Warning) {
      emit StatusChanged(FromCp932(app_texts::kStatusDoneWarning));
      emit Warnings(job->LogFile);
    } else {
      emit StatusChanged(FromCp932(app_texts::kStatusDone));
    }
    std::error_code ec;
    // A compile that wrote no file must not play an older one left at that name.
    if (job->Compiler->SmfSize == 0 || !fs::exists(job->Output, ec)) {
      emit StatusChanged(FromCp932(app_texts::kStatusNoSmf));
    } else {
      try {
        StartPlaying(*job);
      } catch (const std::exception& error) {
        emit Failed(pelorund::ErrorText(error));
      }
    }
  }
  emit BusyChanged(false);
  emit CompileFinished();
}

void TCompilePlayController::StartPlaying(const TJob& job) {
  // The player gets a private copy in memory, so the next compile may replace the file at once.
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(job.Output);
  if (!bytes) throw std::runtime_error(std::string(app_texts::kMsgCannotRead) + job.Output.string());
  player_->LoadFromStream(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  player_->Position = 0;
  if (job.PlayFrom && job.Map) {
    // Maps the editor offset to a tick; the result is clamped to INT32_MAX because Position holds
    // 32 bits.
    const std::optional<int64_t> from = job.Map->TickAtPosition(*job.PlayFrom);
    // The player sends what the part it skips had set up (programs, controllers, tempo).
    if (from) player_->Position = static_cast<int32_t>(std::min<int64_t>(*from, INT32_MAX));
  }
  player_->Play();
  playing_ = true;
  timer_->start();
  emit PlayStarted(player_->GetLength(), job.Map);
}
