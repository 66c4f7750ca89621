// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliSource.h"
#include "cli/CliTexts.h"
#include "cli/CliUsage.h"
#include "common/AppUtils.h"
#include "common/FileUtils.h"
#include "common/TextCodec.h"
#include "compiler/CompilerU.h"

namespace fs = std::filesystem;

namespace {

// Empty paths stand for options not given.
struct TCompileOptions {
  fs::path Source;
  fs::path Output;
  fs::path ChordIni;
  fs::path Log;
};

/// Throws std::invalid_argument with the message to show for bad usage.
TCompileOptions ParseOptions(const std::vector<std::string>& args) {
  // -o, --chord-ini and --log take values, and there are no flags. "source file" names the
  // positional argument.
  const TCliArgs parsed = ParseCliArgs(args, {"-o", "--chord-ini", "--log"}, {}, "source file");
  TCompileOptions options{parsed.File, parsed.Value("-o"), parsed.Value("--chord-ini"), parsed.Value("--log")};
  // The default output swaps the extension: "song.mml" becomes "song.mid", and "song" also becomes
  // "song.mid".
  if (options.Output.empty()) options.Output = fs::path(options.Source).replace_extension(".mid");
  return options;
}

}  // namespace

int RunCompileCommand(const std::vector<std::string>& args) {
  TCompileOptions options;
  try {
    options = ParseOptions(args);
  } catch (const std::invalid_argument& error) {
    return CliUsageError("compile", error.what());
  }

  // An explicit --chord-ini must name a regular file, or the exit status is 2. The default from
  // FindDataFile may be empty, and is then not registered as an input.
  fs::path chordIni = options.ChordIni;
  if (chordIni.empty()) {
    chordIni = pelorund::FindDataFile("chord.ini");
  } else if (!fs::is_regular_file(chordIni)) {
    std::fprintf(stderr, cli_texts::kCannotReadChords, chordIni.c_str());
    return kExitUsage;
  }

  pelorund::TFileRoles roles;
  roles.Input(options.Source, "source");
  if (!chordIni.empty()) roles.Input(chordIni, "--chord-ini");
  roles.Output(options.Output, "-o");
  if (!options.Log.empty()) roles.Output(options.Log, "--log");
  roles.Check();  // throws before any work; main reports it with exit status 2

  TCompiler compiler(chordIni);
  // A source that cannot be read, or has no code page 932 form, gives exit status 2 rather than 1.
  if (!LoadMmlSource(compiler, options.Source)) return kExitUsage;
  TFuncResult result;
  compiler.Compile(options.Output, result, options.Log);

  // The banner and the end line are for the log file; the terminal gets warnings and the error.
  for (size_t i = 1; i < compiler.Log.size(); ++i) {
    if (result.Ok && i + 1 == compiler.Log.size()) break;
    std::fprintf(stderr, cli_texts::kLogLine, pelorund::Cp932ToUtf8(compiler.Log[i]).c_str());
  }
  if (!result.Ok) return kExitCompileError;
  // A song with no events writes no file but still exits 0.
  if (compiler.SmfSize == 0) {
    std::fprintf(stderr, cli_texts::kNoEventsNoFile, options.Source.c_str());
  } else if (options.Output != "-") {
    std::printf("%s: %llu bytes\n", options.Output.c_str(), static_cast<unsigned long long>(compiler.SmfSize));
  }
  return kExitOk;
}
