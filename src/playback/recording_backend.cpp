// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/recording_backend.h"

#include <utility>

// Add stamps the time with Clock when it is set, so tests can control time stamps; otherwise it
// uses the steady clock.
void TMidiRecording::Add(TRecordedMessage message) {
  message.Time = Clock ? Clock() : std::chrono::steady_clock::now();
  const std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

void TMidiRecording::NoteOpen(int device) {
  const std::lock_guard lock(mutex_);
  opened_.push_back(device);
}

void TMidiRecording::NoteDrain() {
  const std::lock_guard lock(mutex_);
  // Every message recorded so far now counts as delivered.
  delivered_ = messages_.size();
}

void TMidiRecording::NoteClose() {
  const std::lock_guard lock(mutex_);
  // Messages since the last drain count as lost. For example, with 5 messages and a drain at 3,
  // closing adds 2; delivered_ then moves to 5, so a second close adds nothing.
  lostAtClose_ += messages_.size() - delivered_;
  delivered_ = messages_.size();
}

size_t TMidiRecording::LostAtClose() const {
  const std::lock_guard lock(mutex_);
  return lostAtClose_;
}

std::vector<TRecordedMessage> TMidiRecording::Messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<int> TMidiRecording::OpenedDevices() const {
  const std::lock_guard lock(mutex_);
  return opened_;
}

// The counters reset with the messages. A delivered_ larger than the vector would make the
// subtraction in NoteClose wrap around.
void TMidiRecording::Clear() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
  opened_.clear();
  delivered_ = 0;
  lostAtClose_ = 0;
}

TRecordingBackend::TRecordingBackend(std::shared_ptr<TMidiRecording> recording)
    : recording_(std::move(recording)) {}

std::vector<std::string> TRecordingBackend::DeviceNames() { return recording_->Names; }

bool TRecordingBackend::Open(int device) {
  const int count = static_cast<int>(recording_->Names.size());
  // Open fails when FailOpen is set, when the id is past the names, or when a negative id is given
  // and there are no names.
  if (recording_->FailOpen || device >= count || (device < 0 && count == 0)) return false;
  recording_->NoteOpen(device);
  // A negative id that passed the check opens device 0, and its messages are recorded as device 0.
  device_ = device < 0 ? 0 : device;
  open_ = true;
  return true;
}

void TRecordingBackend::Close() {
  // Only an open connection notes its close, so repeated closes count nothing.
  if (open_) recording_->NoteClose();
  open_ = false;
}

void TRecordingBackend::Drain() {
  if (open_) recording_->NoteDrain();
}

bool TRecordingBackend::SendShort(uint32_t message) {
  if (!open_) return false;
  TRecordedMessage recorded;
  recorded.Device = device_;
  const int length = ShortMessageLength(static_cast<uint8_t>(message));
  // Bytes are taken low byte first, with the status in the lowest byte. For example, 0x403C90
  // becomes 90 3C 40.
  for (int i = 0; i < length; ++i) recorded.Bytes.push_back(static_cast<uint8_t>(message >> (8 * i)));
  recording_->Add(std::move(recorded));
  return true;
}

bool TRecordingBackend::SendLong(std::span<const uint8_t> sysex) {
  if (!open_) return false;
  TRecordedMessage recorded;
  recorded.Device = device_;
  recorded.Bytes.assign(sysex.begin(), sysex.end());
  recorded.Long = true;
  recording_->Add(std::move(recorded));
  return true;
}

TMidiBackendFactory RecordingFactory(std::shared_ptr<TMidiRecording> recording) {
  // Each call makes a new connection that shares the same recording.
  return [recording]() -> std::unique_ptr<TMidiBackend> {
    return std::make_unique<TRecordingBackend>(recording);
  };
}
