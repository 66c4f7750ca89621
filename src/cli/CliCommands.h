// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Exit statuses shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitCompileError = 1;
inline constexpr int kExitUsage = 2;  // also file-system errors
inline constexpr int kExitInterrupted = 130;  // play stopped by Ctrl+C (SIGINT) or SIGTERM

// The commands; their arguments and help stand in the usage table (CliUsage.cpp).
int RunCompileCommand(const std::vector<std::string>& args);
int RunImportCommand(const std::vector<std::string>& args);
int RunDevicesCommand(const std::vector<std::string>& args);
int RunPlayCommand(const std::vector<std::string>& args);
int RunRenderCommand(const std::vector<std::string>& args);
