// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <system_error>

#include "editing/DocumentTextU.h"
#include "app/MmlcplEditorU.h"
#include "common/AppUtils.h"

namespace fs = std::filesystem;

namespace {

// The manual: beside the program, installed, or in the source tree.
fs::path FindManual() {
  fs::path manual = pelorund::FindDataFile("manual.md");
  std::error_code ec;
  if (fs::exists(manual, ec)) return manual;
  return fs::path(PELORUND_SOURCE_DIR) / "docs" / "manual.md";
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
  env.ManualFile = FindManual();
  return env;
}

