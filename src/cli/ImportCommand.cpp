// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliTexts.h"
#include "cli/CliUsage.h"
#include "common/AppUtils.h"
#include "common/FileUtils.h"
#include "import/smf2mmlU.h"

namespace fs = std::filesystem;

namespace {

// The flags default to false and are set only when given on the command line.
struct TImportOptions {
  fs::path Input;
  fs::path Output;  // "-" for stdout
  fs::path ControlsIni;
  bool WriteBend = false;
  bool MixVolume = false;
  bool DirectVelocity = false;
  bool ReverseOctave = false;
  bool Exact = false;
};

/// Throws std::invalid_argument with the message to show for bad usage.
TImportOptions ParseOptions(const std::vector<std::string>& args) {
  // Only -o and --controls-ini take values; the five flags stand alone.
  const TCliArgs parsed = ParseCliArgs(args, {"-o", "--controls-ini"},
                                       {"--bend", "--mix-volume", "--direct-velocity", "--reverse-octave", "--exact"},
                                       "input file");
  TImportOptions options;
  options.Input = parsed.File;
  options.Output = parsed.Value("-o");
  options.ControlsIni = parsed.Value("--controls-ini");
  options.WriteBend = parsed.Has("--bend");
  options.MixVolume = parsed.Has("--mix-volume");
  options.DirectVelocity = parsed.Has("--direct-velocity");
  options.ReverseOctave = parsed.Has("--reverse-octave");
  options.Exact = parsed.Has("--exact");
  // The default output is the input with its extension swapped, e.g. "tune.mid" becomes
  // "tune.mml".
  if (options.Output.empty()) options.Output = fs::path(options.Input).replace_extension(".mml");
  return options;
}

// Returns true only when every byte was written and the flush succeeded. A short write or a failed
// flush counts as failure.
bool WriteToStdout(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

}  // namespace

// The steps run in order: parse, check the controller file, check file roles, read, build the MML
// text, then write. Any failure before writing leaves the output untouched.
int RunImportCommand(const std::vector<std::string>& args) {
  TImportOptions options;
  try {
    options = ParseOptions(args);
  } catch (const std::invalid_argument& error) {
    return CliUsageError("import", error.what());
  }
  // An explicit --controls-ini must be a regular file. The default from FindDataFile is registered
  // as an input only when it is non-empty.
  fs::path controlsIni = options.ControlsIni;
  if (controlsIni.empty()) {
    controlsIni = pelorund::FindDataFile("controls.ini");
  } else if (!fs::is_regular_file(controlsIni)) {
    std::fprintf(stderr, cli_texts::kCannotReadControls, controlsIni.c_str());
    return kExitUsage;
  }
  pelorund::TFileRoles roles;
  roles.Input(options.Input, "input");
  if (!controlsIni.empty()) roles.Input(controlsIni, "--controls-ini");
  roles.Output(options.Output, "-o");
  roles.Check();  // throws before any work; main reports it with exit status 2

  // The five option flags must be set before Import, since it is the first call that reads the
  // file.
  smf2mmlU::TSmf2Mml converter(controlsIni);
  converter.WriteBend = options.WriteBend;
  converter.MixVolume = options.MixVolume;
  converter.DirectVelocity = options.DirectVelocity;
  converter.ReverseOctave = options.ReverseOctave;
  converter.Exact = options.Exact;
  std::string mml;
  // The two stages report differently: Import's messages name the file themselves, while MakeMml's
  // refusals are prefixed with the input name. Both give exit status 2.
  try {
    converter.Import(options.Input);  // its messages name the file
  } catch (const smf2mmlU::ESmf2Mml& error) {
    std::fprintf(stderr, cli_texts::kError, error.what());
    return kExitUsage;
  }
  try {
    mml = smf2mmlU::MakeMml(converter);
  } catch (const smf2mmlU::ESmf2Mml& error) {
    std::fprintf(stderr, cli_texts::kImportRefused, options.Input.c_str(), error.what());
    return kExitUsage;
  }
  // A damaged file is imported as far as it could be read; say what was left out.
  for (const std::string& problem : converter.Problems)
    std::fprintf(stderr, cli_texts::kImportWarning, options.Input.c_str(), problem.c_str());

  // The standard output path prints no size line, so only the MML text reaches the standard
  // output.
  if (options.Output == "-") {
    if (!WriteToStdout(mml)) {
      std::fputs(cli_texts::kCannotWriteStdout, stderr);
      return kExitUsage;
    }
    return kExitOk;
  }
  // Throws, naming the file; main reports it.
  pelorund::WriteFileAtomic(options.Output, mml, pelorund::TFileKind::Generated);
  // The size is the byte count of the code page 932 text as written.
  std::printf("%s: %zu bytes\n", options.Output.c_str(), mml.size());
  return kExitOk;
}
