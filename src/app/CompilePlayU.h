// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "playback/midi_out.h"

class QTimer;
class TSmfPlayer;
class TSourceMap;

/// What one compile works on.
struct TCompileRequest {
  std::string Source;  // code page 932 text with CR LF line ends, written to the backup file
  std::filesystem::path Output;
  std::string EditorText;             // the editor's UTF-8 text, for the map from notes to text
  std::optional<size_t> PlayFrom;     // an offset of EditorText: play from the command there
};

/// Compiles a song beside the window and plays it: owns the player and its device, the
/// background compile and the play position's timer. It knows no window: it reports through
/// its signals.
class TCompilePlayController : public QObject {
  Q_OBJECT
 public:
  /// The backup of the compiled text and the compile log are written to `appDir`.
  TCompilePlayController(std::filesystem::path chordIni, std::filesystem::path appDir, TMidiBackendFactory factory,
                         QObject* parent = nullptr);
  /// Waits for a running compile and stops playback.
  ~TCompilePlayController() override;

  /// The device list: the default device first.
  [[nodiscard]] QStringList Devices() const;
  /// Opens the default device; false when it cannot be opened (no MIDI port and no audio output).
  bool OpenDefault();
  /// Reopens the port on the device at this index of Devices() (0 the default device); false
  /// when it cannot be opened.
  bool SelectDevice(int index);
  /// Whether the chosen device is open; an unopened one is tried again first.
  [[nodiscard]] bool EnsureDevice();

  /// Stops playback, writes the backup and starts the compile; false (with Failed) when the
  /// device cannot be opened or the backup could not be written, or when a compile is running.
  bool Run(TCompileRequest request);
  /// Stops playback: all notes off, position 0.
  void Stop();
  /// Waits for a running compile and lets the device go; nothing runs afterwards.
  void Shutdown();

  [[nodiscard]] bool Compiling() const { return job_ != nullptr; }
  [[nodiscard]] bool Playing() const { return playing_; }
  /// The player (nullptr after Shutdown).
  [[nodiscard]] TSmfPlayer* Player() const { return player_.get(); }
  [[nodiscard]] const std::filesystem::path& BackupFile() const { return backupFile_; }

 signals:
  void StatusChanged(const QString& status);
  /// A compile error at a 1-based row and a 0-based column counted in characters.
  void ErrorAt(int row, int column);
  /// Something went wrong that the user must be told about (a file that could not be written).
  void Failed(const QString& message);
  /// The song compiled with warnings, written to this log file.
  void Warnings(const std::filesystem::path& logFile);
  void BusyChanged(bool compiling);
  /// Playback began with a song of this length (ticks); `map` may be empty.
  void PlayStarted(int length, std::shared_ptr<const TSourceMap> map);
  void PositionChanged(int tick);
  /// The chosen device was tried: `open` tells whether it could be opened.
  void DeviceOpened(bool open);
  void PlayStopped();
  /// A compile has ended and its outcome has been reported (and playback started).
  void CompileFinished();

 private:
  struct TJob;
  void CompileDone();
  void StartPlaying(const TJob& job);

  std::filesystem::path chordIni_;
  std::filesystem::path appDir_;
  std::filesystem::path backupFile_;
  std::unique_ptr<TSmfPlayer> player_;
  QTimer* timer_;
  bool playing_ = false;
  int device_ = 0;  // the index in Devices()
  std::unique_ptr<TJob> job_;
  std::jthread thread_;
};
