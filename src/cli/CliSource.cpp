// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliSource.h"

#include <cstdio>
#include <optional>
#include <string>

#include "cli/CliTexts.h"
#include "common/SourceText.h"

namespace fs = std::filesystem;

bool LoadMmlSource(TCompiler& compiler, const fs::path& file) {
  std::optional<std::string> bytes = pelorund::ReadSourceFile(file);
  if (!bytes) {
    std::fprintf(stderr, cli_texts::kCannotReadSource, file.c_str());
    return false;
  }
  // A UTF-8 source is compiled as the code page 932 text it stands for; a character that code
  // page has no place for stops here, by its place, rather than becoming a "?".
  pelorund::TSourceText text;
  if (!text.LoadTaking(std::move(*bytes), /*offsets=*/false)) {
    std::fprintf(stderr, cli_texts::kNoShiftJisForm, file.c_str(), text.BadPlace.Row, text.BadPlace.Column);
    return false;
  }
  compiler.TakeSource(text.TakeCp932());
  return true;
}
