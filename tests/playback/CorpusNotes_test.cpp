// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Both SMF readers, the player's and the importer's, read every real file of the shared corpus
// whole: as many notes as mido, an independent parser, finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "common/FileUtils.h"
#include "import/smf2mmlU.h"
#include "playback/smf_unit.h"

namespace {

namespace fs = std::filesystem;

/// File name -> notes as mido counts them; files mido cannot read are left out.
std::map<std::string, size_t> MidoNotes(const fs::path& corpus) {
  const std::string command = "/usr/bin/python3 '" + (fs::path(SOURCE_DIR) / "tests/playback/count_notes.py").string() +
                              "' '" + corpus.string() + "'";
  std::map<std::string, size_t> notes;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return notes;
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(output);
  std::string name, count;
  while (lines >> name >> count)
    if (count != "-") notes[name] = std::stoul(count);
  return notes;
}

size_t PlaybackNotes(const fs::path& file) {
  smf_unit::TSmfSong song(nullptr);
  song.LoadFromFile(file);
  size_t notes = 0;
  for (size_t t = 0; t < song.Count(); ++t) {
    const smf_unit::TSmfTrack& track = song.Track(t);
    for (size_t i = 0; i < track.Count(); ++i)
      if (const auto* on = dynamic_cast<const smf_unit::TSmfNoteOn*>(&track.Event(i)); on && on->Data2 > 0) ++notes;
  }
  return notes;
}

size_t ImportedNotes(const fs::path& file) {
  smf2mmlU::TSmf2Mml converter{fs::path()};
  converter.Import(file);
  size_t notes = 0;
  for (const smf2mmlU::TMmlTrack& track : converter.Tracks)
    for (const auto& event : track.Events) notes += event.Kind == smf2mmlU::TMmlKind::NoteOn ? 1 : 0;
  return notes;
}

TEST(CorpusNotes, BothReadersReadEveryNoteMidoReads) {
  const fs::path corpus = fs::path(SOURCE_DIR) / ".." / "shared" / "corpus" / "midi";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no MIDI corpus beside the repository";
  const std::map<std::string, size_t> expected = MidoNotes(corpus);
  ASSERT_FALSE(expected.empty()) << "mido read no file (is python3-mido installed?)";
  for (const auto& [name, notes] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(notes, PlaybackNotes(corpus / name));
    EXPECT_EQ(notes, ImportedNotes(corpus / name));
  }
}

}  // namespace
