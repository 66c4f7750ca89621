// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// devices, play and render live in a module of their own (pelorund-cli-playback), so that compile,
// import, --help and --version start without loading the MIDI and synthesizer libraries.

/// The module's one exported entry: runs `command` ("devices", "play" or "render") with its
/// arguments and returns the exit status.
extern "C" int PelorundRunPlaybackCommand(const char* command, int argc, const char* const* argv);

/// Its name, as the loader looks it up.
inline constexpr const char* kPlaybackEntryName = "PelorundRunPlaybackCommand";
