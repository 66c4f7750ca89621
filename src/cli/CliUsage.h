// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// One command of pelorund-cli: a row of the table that main dispatches on and that every usage
/// text is printed from.
struct TCliCommand {
  std::string_view Name;
  std::string_view Arguments;  // after "pelorund-cli NAME"
  std::string_view Help;       // its paragraph of --help, each line indented
  int (*Run)(const std::vector<std::string>& args);
};

/// The commands in the order --help lists them.
std::span<const TCliCommand> CliCommands();
/// The whole --help text: every synopsis, then every paragraph.
std::string CliHelp();
/// Prints "pelorund-cli COMMAND: MESSAGE" and the command's synopsis on stderr; returns the usage
/// exit status.
int CliUsageError(std::string_view command, std::string_view message);
