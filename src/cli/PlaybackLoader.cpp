// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The program's side of the playback module: devices, play and render load it when they run.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliTexts.h"
#include "cli/PlaybackModule.h"
#include "common/AppUtils.h"

namespace {

constexpr const char* kModuleFile = "pelorund-cli-playback.so";

/// Beside the program (a build tree), else in ../lib/pelorund/ (an installed program).
std::filesystem::path FindModule() {
  const std::filesystem::path appDir = pelorund::GetAppDir();
  const std::filesystem::path local = appDir / kModuleFile;
  std::error_code ec;
  if (std::filesystem::exists(local, ec)) return local;
  return (appDir / ".." / "lib" / "pelorund" / kModuleFile).lexically_normal();
}

int RunInModule(const char* command, const std::vector<std::string>& args) {
  const std::filesystem::path module = FindModule();
  // The module stays loaded until the process ends: its player thread and the synthesizer's
  // libraries may still be unwinding when the command returns.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, cli_texts::kCannotLoadPlayback, ::dlerror());
    return kExitUsage;
  }
  auto* entry = reinterpret_cast<decltype(&PelorundRunPlaybackCommand)>(::dlsym(handle, kPlaybackEntryName));
  if (entry == nullptr) {
    std::fprintf(stderr, cli_texts::kPlaybackEntryMissing, module.c_str(), kPlaybackEntryName);
    return kExitUsage;
  }
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return entry(command, static_cast<int>(argv.size()), argv.data());
}

}  // namespace

int RunDevicesCommand(const std::vector<std::string>& args) { return RunInModule("devices", args); }
int RunPlayCommand(const std::vector<std::string>& args) { return RunInModule("play", args); }
int RunRenderCommand(const std::vector<std::string>& args) { return RunInModule("render", args); }
