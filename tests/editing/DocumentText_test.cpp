// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/DocumentTextU.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentTextTest, TrackPositionsAreTheTrackCommands) {
  struct {
    const char* name;
    std::string text;  // code page 932
    std::vector<size_t> positions;
  } cases[] = {
      {"any case", "%track1 c\r\n%TRACK2 d", {0, 11}},
      {"after a double-byte character", "\x82\xa0%Track1", {2}},
      {"a longer name is another command", "%TRACKNAME x\r\n%TRACK3", {14}},
      {"quote comment", "c ' %track9\r\n%track1", {13}},
      {"brace comment over lines", "{ %track8\r\n%track9 }\r\n%track1", {22}},
      {"no track", "c d e", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_text::TrackPositions(c.text), c.positions);
  }
}

}  // namespace
