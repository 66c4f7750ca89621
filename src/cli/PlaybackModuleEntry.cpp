// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exported entry of the playback module: forwards to the commands of PlaybackCommands.cpp.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliTexts.h"
#include "cli/PlaybackModule.h"

extern "C" __attribute__((visibility("default"))) int PelorundRunPlaybackCommand(const char* command, int argc,
                                                                                  const char* const* argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const std::string name = command;
  // Exceptions must not cross the module's edge.
  try {
    if (name == "devices") return RunDevicesCommand(args);
    if (name == "play") return RunPlayCommand(args);
    if (name == "render") return RunRenderCommand(args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, cli_texts::kError, error.what());
    return kExitUsage;
  }
  std::fprintf(stderr, cli_texts::kNoPlaybackCommand, command);
  return kExitUsage;
}
