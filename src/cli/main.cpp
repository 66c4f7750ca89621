// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliTexts.h"
#include "cli/CliUsage.h"
#include "common/FileUtils.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments the help goes to standard error with a usage status, while --help sends it
  // to standard output with success.
  if (args.empty()) {
    std::fputs(CliHelp().c_str(), stderr);
    return kExitUsage;
  }
  // Ctrl+C while a file is being written leaves no temporary file behind.
  pelorund::RemoveTemporariesOnSignals();
  const std::string& command = args.front();
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h") {
    std::fputs(CliHelp().c_str(), stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("pelorund-cli %s\n", PELORUND_VERSION);
    return kExitOk;
  }
  // The first row whose name equals the command exactly runs with the remaining arguments, and its
  // status becomes the exit status.
  for (const TCliCommand& row : CliCommands()) {
    if (row.Name != command) continue;
    try {
      return row.Run(rest);
    } catch (const std::exception& error) {
      std::fprintf(stderr, cli_texts::kError, error.what());
      return kExitUsage;
    }
  }
  // Reached only when no row's name matched.
  return CliUsageError("", "unknown command '" + command + "'");
}
