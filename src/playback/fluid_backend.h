// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "playback/midi_out.h"

/// The General MIDI SoundFont used when none is named: Debian's TimGM6mb or whatever the
/// default-GM link points to, then FluidSynth's own default; empty when none exists.
std::filesystem::path FindDefaultSoundFont();

/// The built-in General MIDI synthesizer on FluidSynth. Live, it plays to the audio output the
/// FluidSynth library chooses (PulseAudio, PipeWire or ALSA); offline, the caller pulls samples
/// with Render, faster than real time and without any device.
///
/// A live audio stream costs CPU even when it carries silence, so it runs only while messages are
/// played: Wake starts it and Drain, which follows the silencing at a stop, ends it. Messages
/// sent while it is closed still set the synthesizer's state.
class TFluidSynthBackend : public TMidiBackend {
 public:
  enum class TMode { Live, Offline };
  static constexpr int kSampleRate = 44100;

  /// FluidSynth's string settings for the live audio output, such as {"audio.driver", "file"};
  /// none lets the library choose.
  using TAudioSettings = std::vector<std::pair<std::string, std::string>>;

  /// An empty `soundFont` means FindDefaultSoundFont().
  explicit TFluidSynthBackend(TMode mode, std::filesystem::path soundFont = {}, TAudioSettings audio = {});
  ~TFluidSynthBackend() override;

  /// One device: the built-in synthesizer.
  std::vector<std::string> DeviceNames() override;
  /// Creates the synthesizer, loads the SoundFont and, live, tries the audio output (closed again
  /// until Wake); false with LastError() set when any of it fails.
  [[nodiscard]] bool Open(int device) override;
  void Close() override;
  /// Live: starts the audio stream unless it runs.
  void Wake() override;
  /// Live: ends the audio stream; the synthesizer keeps its state.
  void Drain() override;
  [[nodiscard]] bool SendShort(uint32_t message) override;
  /// System exclusive (F0 ... F7) goes to the synthesizer's SysEx handling.
  [[nodiscard]] bool SendLong(std::span<const uint8_t> sysex) override;

  /// Offline only: appends `frames` stereo frames (interleaved 16-bit) to `out`.
  bool Render(size_t frames, std::vector<int16_t>& out);
  /// Why the last Open failed (code page 932), empty when it did not.
  [[nodiscard]] std::string LastError() const override { return lastError_; }

 private:
  struct TImpl;
  bool StartAudio();
  TMode mode_;
  std::filesystem::path soundFont_;
  TAudioSettings audio_;
  std::string lastError_;
  std::unique_ptr<TImpl> impl_;
};
