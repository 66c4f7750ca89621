// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <system_error>

#include "editing/DocumentTextU.h"
#include "app/MmlcplEditorU.h"
#include "common/AppUtils.h"

namespace fs = std::filesystem;

namespace {

// A manual: beside the program, installed, or in the source tree; empty when there is none.
fs::path FindManual(const char* name) {
  std::error_code ec;
  for (fs::path manual : {pelorund::FindDataFile(name), fs::path(PELORUND_SOURCE_DIR) / "docs" / name}) {
    if (fs::exists(manual, ec)) return manual;
  }
  return {};
}

}  // namespace

TEditorEnvironment TEditorEnvironment::ForProgram() {
  TEditorEnvironment env;
  env.AppDir = pelorund::WritableAppDir();
  env.DialogDir = pelorund::GetAppDir();
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path programName = ec ? fs::path("pelorund") : exe.filename();
  env.SettingsFile = env.AppDir / doc_text::ReplaceExtension(programName, ".ini");
  env.ChordIni = pelorund::FindDataFile("chord.ini");
  env.ProgressionIni = pelorund::FindDataFile("progression.ini");
  env.ControlsIni = pelorund::FindDataFile("controls.ini");
  env.EnglishManualFile = FindManual("manual.md");
  env.ManualFile = FindManual("manual.ja.md");
  if (env.ManualFile.empty()) env.ManualFile = env.EnglishManualFile;
  return env;
}

