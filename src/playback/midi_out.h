// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

/// One connection to a MIDI output device. Device numbers count from 0 in the order of
/// DeviceNames(); -1 is the back end's default device.
class TMidiBackend {
 public:
  virtual ~TMidiBackend() = default;
  /// The devices this back end can open, code page 932.
  virtual std::vector<std::string> DeviceNames() = 0;
  /// Opens the device; false (never an exception) when it cannot be opened.
  [[nodiscard]] virtual bool Open(int device) = 0;
  /// Closes the device; harmless when nothing is open.
  virtual void Close() = 0;
  /// Sends the channel or system message held in the low bytes of `message`.
  [[nodiscard]] virtual bool SendShort(uint32_t message) = 0;
  /// Sends a system-exclusive message (normally F0 ... F7).
  [[nodiscard]] virtual bool SendLong(std::span<const uint8_t> sysex) = 0;
  /// Called before a stream of messages, so that a device that idles with its output closed opens
  /// it now and not on the first message, which would then come late.
  virtual void Wake() {}
  /// Returns once the messages sent so far have reached the device, so closing loses none. A
  /// device may close its output here until the next Wake or message.
  virtual void Drain() {}
  /// Why the last Open failed (code page 932); empty when it did not, or when there is no more to
  /// say than that the device cannot be opened.
  [[nodiscard]] virtual std::string LastError() const { return {}; }
};

/// Makes one unopened connection; each open port of a TMidiOut holds its own.
using TMidiBackendFactory = std::function<std::unique_ptr<TMidiBackend>()>;

/// The system's devices: every RtMidi output port (ALSA sequencer, JACK ... whichever are
/// available), then the built-in synthesizer. The default device is the first port, or the
/// synthesizer when there is none.
std::unique_ptr<TMidiBackend> MakeSystemBackend();

/// The number of bytes of a short message with this status (1 to 3).
int ShortMessageLength(uint8_t status);

/// The program's MIDI output: up to six ports, each open on one device, sending short and
/// system-exclusive messages, and silencing them. Only CurrentPort is opened in practice.
class TMidiOut {
 public:
  static constexpr int kPortCount = 6;

  /// Without a factory the port reaches the system's devices (MakeSystemBackend).
  explicit TMidiOut(TMidiBackendFactory factory = {});
  /// Closes every port.
  ~TMidiOut();
  TMidiOut(const TMidiOut&) = delete;
  TMidiOut& operator=(const TMidiOut&) = delete;

  /// The number of devices (the default device not counted).
  int GetDeviceCount();
  /// "既定のMIDIデバイス" for an id below 0, else the device's name (empty for an unknown id).
  std::string GetDeviceName(int device);
  /// The default device's name and then every device's, each line ended by CR LF.
  std::string GetDeviceList();

  /// Opens the device on the port; true when it is open. An open port stays on its first device.
  bool OpenPort(int device, int port);
  /// Why the last OpenPort failed, when the device said (code page 932; no audio output, no SoundFont).
  [[nodiscard]] const std::string& LastError() const { return lastError_; }
  /// Silences the port unless it is silent already, then closes it; always true.
  bool ClosePort(int port);
  /// OpenPort on CurrentPort.
  bool Open(int device) { return OpenPort(device, CurrentPort); }
  /// ClosePort on CurrentPort; always true.
  bool Close() { return ClosePort(CurrentPort); }
  /// Whether the port is open.
  [[nodiscard]] bool IsOpen(int port) const;

  /// Sends the low 24 bits of the word; false on a closed port or a failed send.
  bool SendShort(uint32_t message, int port);
  /// SendShort of status + 256 × data1 + 65536 × data2.
  bool SendMessage(uint8_t status, uint8_t data1, uint8_t data2, int port);
  /// Sends system-exclusive bytes; false on a closed port or a failed send.
  bool SendLong(std::span<const uint8_t> data, int port);
  /// Controller 123 (all notes off) on the channel (0-15).
  bool AllNotesOff(int channel, int port);
  /// Wakes every open port before playing (TMidiBackend::Wake).
  void Wake();
  /// Silences every open port that sent anything since it was last silenced: on channels 0 to 15
  /// the sustain pedal is released (controller 64 = 0), then all sound (120) and all notes (123)
  /// are turned off, and the call returns once the device has received them.
  void Reset();

  /// The connection behind an open port, nullptr when the port is closed.
  [[nodiscard]] TMidiBackend* PortBackend(int port) const;

  /// The port Open and Close act on.
  int CurrentPort = 0;

 private:
  [[nodiscard]] static bool ValidPort(int port) { return port >= 0 && port < kPortCount; }
  std::vector<std::string> DeviceNames();

  void Silence(int port);

  TMidiBackendFactory factory_;
  std::array<std::unique_ptr<TMidiBackend>, kPortCount> handles_;
  // Whether nothing was sent since the port was last silenced (a port opens as not silent: the
  // device's state is unknown).
  std::array<std::atomic<bool>, kPortCount> silent_{};
  std::string lastError_;
};
