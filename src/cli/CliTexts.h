// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The messages of pelorund-cli on stderr (UTF-8), as printf formats; the usage texts stand in the
// command table (CliUsage.cpp).
namespace cli_texts {

// A printf format for a message that already carries its own wording.
inline constexpr const char* kError = "pelorund-cli: %s\n";
inline constexpr const char* kFileError = "pelorund-cli: %s: %s\n";
// Takes one compile-log line that the caller has already converted to UTF-8.
inline constexpr const char* kLogLine = "%s\n";
inline constexpr const char* kCannotReadSource = "pelorund-cli: cannot read source file '%s'\n";
// Takes the file name, then the row and column from TSourceText's BadPlace.
inline constexpr const char* kNoShiftJisForm =
    "pelorund-cli: '%s' line %d, column %d: the character there has no Shift-JIS (code page 932) form\n";
inline constexpr const char* kCannotReadChords = "pelorund-cli: cannot read chord definitions '%s'\n";
inline constexpr const char* kNoEventsNoFile = "pelorund-cli: '%s' holds no events; no MIDI file written\n";
inline constexpr const char* kCannotReadControls = "pelorund-cli: cannot read controller names '%s'\n";
// Takes the input file name, then the converter's refusal message, with no "warning:" prefix.
inline constexpr const char* kImportRefused = "pelorund-cli: '%s' %s\n";
inline constexpr const char* kImportWarning = "pelorund-cli: warning: '%s': %s\n";
inline constexpr const char* kCannotWriteStdout = "pelorund-cli: cannot write the MML text to the standard output\n";
inline constexpr const char* kCannotReadMidi = "pelorund-cli: cannot read MIDI file '%s'\n";
inline constexpr const char* kNoEventsToPlay = "pelorund-cli: '%s' holds no events; nothing to play\n";
inline constexpr const char* kPlayUsageError = "pelorund-cli play: %s\n";
// Takes the text, the device number and the device name, then a reason that is either empty or
// starts with a space.
inline constexpr const char* kPortUnavailable = "pelorund-cli: %s (%d %s)%s\n";
inline constexpr const char* kCannotReadSoundFont = "pelorund-cli: cannot read SoundFont '%s'\n";
inline constexpr const char* kCannotLoadPlayback = "pelorund-cli: cannot load the playback module: %s\n";
inline constexpr const char* kPlaybackEntryMissing = "pelorund-cli: %s has no entry %s\n";
inline constexpr const char* kNoPlaybackCommand = "pelorund-cli: the playback module has no command '%s'\n";

}  // namespace cli_texts
