// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/midi_out.h"

#include <utility>

#include "playback/fluid_backend.h"
#include "playback/midi_out_texts.h"
#include "playback/rtmidi_backend.h"

namespace {

/// The RtMidi ports, then the built-in synthesizer as one more device.
class TSystemBackend : public TMidiBackend {
 public:
  // Lists the RtMidi ports through a fresh, unopened connection and appends the built-in
  // synthesizer last, so its device number always equals the current port count.
  std::vector<std::string> DeviceNames() override {
    std::vector<std::string> names = TRtMidiBackend().DeviceNames();
    names.emplace_back(midi_out_texts::kBuiltInSynth);
    return names;
  }

  bool Open(int device) override {
    Close();
    // Ports come and go (JACK clients), so the numbering is taken afresh at every open.
    auto ports = std::make_unique<TRtMidiBackend>();
    const int portCount = static_cast<int>(ports->DeviceNames().size());
    // A negative device picks the first port, or the synthesizer when there are no ports: with 3
    // ports, -1 becomes 0; with none, -1 becomes 0, which is then the synthesizer's number.
    if (device < 0) device = portCount > 0 ? 0 : portCount;
    if (device < portCount) {
      if (!ports->Open(device)) return false;
      open_ = std::move(ports);
      return true;
    }
    // Only a device exactly equal to portCount reaches the synthesizer; any larger number fails
    // without a message.
    if (device > portCount) return false;
    auto synth = std::make_unique<TFluidSynthBackend>(TFluidSynthBackend::TMode::Live);
    // The synthesizer runs live, and its reason for failing (no audio output, unreadable
    // SoundFont) is kept for LastError.
    if (!synth->Open(0)) {
      lastError_ = synth->LastError();
      return false;
    }
    open_ = std::move(synth);
    return true;
  }

  // Open calls this first, so the message from an earlier failed open never survives into a new
  // attempt.
  void Close() override {
    if (open_) open_->Close();
    open_.reset();
    lastError_.clear();
  }
  [[nodiscard]] std::string LastError() const override { return lastError_; }

  // False while nothing is open, without touching any back end.
  bool SendShort(uint32_t message) override { return open_ && open_->SendShort(message); }
  bool SendLong(std::span<const uint8_t> sysex) override { return open_ && open_->SendLong(sysex); }
  void Wake() override {
    if (open_) open_->Wake();
  }
  void Drain() override {
    if (open_) open_->Drain();
  }

 private:
  std::unique_ptr<TMidiBackend> open_;
  std::string lastError_;
};

}  // namespace

std::unique_ptr<TMidiBackend> MakeSystemBackend() { return std::make_unique<TSystemBackend>(); }

// Below F0 the top three bits select the kind: 0xC5 & 0xE0 and 0xD3 & 0xE0 both give 0xC0, so
// these have 2 bytes, while 0x90 or 0xE0 have 3. Among system messages only F1, F2 and F3 carry
// data; every other system status is 1 byte.
int ShortMessageLength(uint8_t status) {
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;  // C0-DF carry one data byte
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

TMidiOut::TMidiOut(TMidiBackendFactory factory) : factory_(std::move(factory)) {
  // An empty factory falls back to the system's devices, so factory_ is never empty afterwards.
  if (!factory_) factory_ = MakeSystemBackend;
}

TMidiOut::~TMidiOut() {
  for (int port = 0; port < kPortCount; ++port) ClosePort(port);
}

std::vector<std::string> TMidiOut::DeviceNames() {
  // A throwaway connection is made only to ask for names; a null one gives an empty list.
  const std::unique_ptr<TMidiBackend> lister = factory_();
  return lister ? lister->DeviceNames() : std::vector<std::string>{};
}

int TMidiOut::GetDeviceCount() { return static_cast<int>(DeviceNames().size()); }

std::string TMidiOut::GetDeviceName(int device) {
  if (device < 0) return std::string(midi_out_texts::kDefaultDevice);
  const std::vector<std::string> names = DeviceNames();
  return static_cast<size_t>(device) < names.size() ? names[static_cast<size_t>(device)] : std::string();
}

std::string TMidiOut::GetDeviceList() {
  std::string list(midi_out_texts::kDefaultDevice);
  list += "\r\n";
  for (const std::string& name : DeviceNames()) list += name + "\r\n";
  return list;
}

bool TMidiOut::OpenPort(int device, int port) {
  if (!ValidPort(port)) return false;
  // Every negative number collapses to -1, the back end's default device.
  if (device < 0) device = -1;
  auto& handle = handles_[static_cast<size_t>(port)];
  if (handle) return true;
  lastError_.clear();
  std::unique_ptr<TMidiBackend> connection = factory_();
  if (!connection) return false;
  if (!connection->Open(device)) {
    lastError_ = connection->LastError();
    return false;
  }
  handle = std::move(connection);
  // A newly opened port counts as not silent, so ClosePort and Reset will silence it.
  silent_[static_cast<size_t>(port)] = false;
  return true;
}

bool TMidiOut::ClosePort(int port) {
  // An invalid or already closed port counts as closed.
  if (!ValidPort(port)) return true;
  auto& handle = handles_[static_cast<size_t>(port)];
  if (!handle) return true;
  // Stands in for the platform's reset: no note may hang on the device after closing.
  if (!silent_[static_cast<size_t>(port)]) Silence(port);
  handle->Close();
  handle.reset();
  return true;
}

bool TMidiOut::IsOpen(int port) const { return ValidPort(port) && handles_[static_cast<size_t>(port)]; }

TMidiBackend* TMidiOut::PortBackend(int port) const {
  return ValidPort(port) ? handles_[static_cast<size_t>(port)].get() : nullptr;
}

bool TMidiOut::SendShort(uint32_t message, int port) {
  TMidiBackend* handle = PortBackend(port);
  if (!handle) return false;
  // The flag is cleared before the send, so even a failed send makes the next Reset silence the
  // port.
  silent_[static_cast<size_t>(port)] = false;
  return handle->SendShort(message & 0xFFFFFF);
}

bool TMidiOut::SendMessage(uint8_t status, uint8_t data1, uint8_t data2, int port) {
  // For example, status 0x90, data1 60, data2 100 give 0x90 + 0x3C00 + 0x640000 = 0x643C90.
  return SendShort(status + 256u * data1 + 65536u * data2, port);
}

bool TMidiOut::SendLong(std::span<const uint8_t> data, int port) {
  TMidiBackend* handle = PortBackend(port);
  if (!handle) return false;
  silent_[static_cast<size_t>(port)] = false;
  return handle->SendLong(data);
}

bool TMidiOut::AllNotesOff(int channel, int port) {
  // Only the channel's low four bits count: channel 17 acts on channel 1.
  return SendMessage(static_cast<uint8_t>(0xB0 + (channel & 0x0F)), 0x7B, 0, port);
}

void TMidiOut::Silence(int port) {
  TMidiBackend* handle = PortBackend(port);
  if (!handle) return;
  // The pedal first: notes it holds would outlast an all-notes-off.
  for (int channel = 0; channel < 16; ++channel) {
    const auto status = static_cast<uint8_t>(0xB0 + channel);
    (void)handle->SendShort(status | 64u << 8);
    (void)handle->SendShort(status | 120u << 8);
    (void)handle->SendShort(status | 123u << 8);
  }
  // Only once the back end has drained is the port marked silent. On the synthesizer this also
  // ends the audio stream.
  handle->Drain();
  silent_[static_cast<size_t>(port)] = true;
}

void TMidiOut::Wake() {
  for (const auto& handle : handles_)
    if (handle) handle->Wake();
}

void TMidiOut::Reset() {
  for (int port = 0; port < kPortCount; ++port) {
    // Ports already silent are skipped, so a repeated Reset sends nothing.
    if (handles_[static_cast<size_t>(port)] && !silent_[static_cast<size_t>(port)]) Silence(port);
  }
}
