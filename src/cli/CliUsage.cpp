// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliUsage.h"

#include <cstdio>
#include <iterator>

#include "cli/CliCommands.h"

namespace {

// main dispatches on this table, and --help lists it in the same order. Each Help paragraph ends
// in '\n', so CliHelp's added '\n' leaves a blank line between paragraphs.
constexpr TCliCommand kCommands[] = {
    {"compile", "SOURCE.mml [-o OUT.mid] [--chord-ini FILE] [--log FILE]",
     "compile  turns an MML source (code page 932) into a Standard MIDI File.\n"
     "         -o           output file, - for the standard output (default: SOURCE with the extension .mid)\n"
     "         --chord-ini  chord definitions to use instead of the program's chord.ini\n"
     "         --log        also write the compile log (code page 932, CR LF) to FILE\n"
     "         Exit status: 0 compiled (warnings allowed), 1 compile error, 2 usage or file error.\n",
     RunCompileCommand},
    {"import",
     "IN.mid [-o OUT.mml|-] [--bend] [--mix-volume] [--direct-velocity] [--reverse-octave] [--exact]"
     " [--controls-ini FILE]",
     "import   turns a Standard MIDI File into MML text (code page 932, CR LF).\n"
     "         -o                 output file, - for the standard output (default: IN with the extension .mml)\n"
     "         --bend             write pitch bends as y commands (left out otherwise)\n"
     "         --mix-volume       write volume and expression as one combined v\n"
     "         --direct-velocity  give every note its velocity instead of relative u commands\n"
     "         --reverse-octave   swap the octave marks < and > (the text starts with %octrev)\n"
     "         --exact            every event at the file's own time base: the compiled text gives the\n"
     "                            file's events back (the four options above then change nothing)\n"
     "         --controls-ini     controller names to use instead of the program's controls.ini\n"
     "         Exit status: 0 imported (warnings allowed), 2 usage or file error, or no readable SMF.\n",
     RunImportCommand},
    {"play", "FILE.mml|FILE.mid [--device N|NAME] [--from TICK]",
     "play     plays a song in real time (an .mml is compiled first), showing the position and tempo.\n"
     "         --device  a number or a name from the devices command (default: -1, the default device)\n"
     "         --from    the tick to start at\n"
     "         Ctrl+C stops with all notes off. Exit status: 0 played, 1 compile error,\n"
     "         2 usage, file or device error, 130 stopped by Ctrl+C.\n",
     RunPlayCommand},
    {"render", "FILE.mml|FILE.mid -o OUT.wav [--soundfont FILE.sf2]",
     "render   turns a song into a WAV file (44.1 kHz, 16-bit stereo) through the built-in synthesizer,\n"
     "         faster than real time and without any device; the release of the last notes is included.\n"
     "         -o           output file, - for the standard output (default: FILE with the extension .wav)\n"
     "         --soundfont  the SoundFont to use (default: the system's General MIDI SoundFont)\n"
     "         Exit status: 0 rendered, 1 compile error, 2 usage, file or synthesizer error.\n",
     RunRenderCommand},
    {"devices", "", "devices  lists the MIDI output devices, numbered from -1 (the default device).\n",
     RunDevicesCommand},
};

// When Arguments is empty, as for "devices", no trailing space is added.
std::string Synopsis(const TCliCommand& command) {
  std::string line = "pelorund-cli " + std::string(command.Name);
  if (!command.Arguments.empty()) line += " " + std::string(command.Arguments);
  return line;
}

}  // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const TCliCommand> CliCommands() { return kCommands; }

// All synopses come first, one per line, then the --help/--version line, then each paragraph after
// a line break. For example, a text starting "Usage:\n  pelorund-cli compile SOURCE.mml ...".
std::string CliHelp() {
  std::string text = "Usage:\n";
  for (const TCliCommand& command : kCommands) text += "  " + Synopsis(command) + "\n";
  text += "  pelorund-cli --help | --version\n";
  for (const TCliCommand& command : kCommands) text += "\n" + std::string(command.Help);
  return text;
}

// The message is printed with %.*s and the name through std::string because a string_view need not
// end in NUL. A known command gets only its synopsis; a name matching no row gets the whole help.
// Both paths return kExitUsage.
int CliUsageError(std::string_view command, std::string_view message) {
  for (const TCliCommand& row : kCommands) {
    if (row.Name != command) continue;
    std::fprintf(stderr, "pelorund-cli %s: %.*s\nUsage: %s\n", std::string(command).c_str(),
                 static_cast<int>(message.size()), message.data(), Synopsis(row).c_str());
    return kExitUsage;
  }
  std::fprintf(stderr, "pelorund-cli: %.*s\n\n%s", static_cast<int>(message.size()), message.data(), CliHelp().c_str());
  return kExitUsage;
}
