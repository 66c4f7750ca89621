// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "editing/InputTextU.h"

#include <charconv>
#include <cstdint>
#include <map>

#include "common/CommaList.h"
#include "common/Format.h"
#include "editing/StrUnit.h"

namespace input_text {

namespace {

// 登録なし
constexpr std::string_view kNoEntry = "\x93\x6f\x98\x5e\x82\xc8\x82\xb5";
// ●
constexpr std::string_view kToneMark = "\x81\x9c";
// ○
constexpr std::string_view kTensionMark = "\x81\x9b";

// One row per accidental mark, indexed by pitch class: row 0 writes raised notes with "+", row 1
// with "#", row 2 lowers the next note with "-".
constexpr std::string_view kNoteNames[kMarkCount][12] = {
    {"C", "C+", "D", "D+", "E", "F", "F+", "G", "G+", "A", "A+", "B"},
    {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"},
    {"C", "D-", "D", "E-", "E", "F", "G-", "G", "A-", "A", "B-", "B"},
};

// Indexed by semitones above the root; where a pitch class also serves as a tension, both names
// are given.
constexpr std::string_view kIntervalNames[12] = {"P1",      "m2/b9", "M2/9",   "m3/#9", "M3", "P4/11",
                                                 "Tri/#11", "P5",    "m6/b13", "M6/13", "m7", "M7"};

constexpr std::string_view kHeaderNoteNames[12] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                                   "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B"};

// The C++ remainder keeps the sign of the dividend, so the second modulo folds negatives into
// 0..11: -1 gives (-1 + 12) % 12 = 11, 14 gives 2.
int PitchClass(int semitones) { return ((semitones % 12) + 12) % 12; }

// Any byte up to 0x20, control characters included, counts as a blank.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<uint8_t>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.remove_suffix(1);
  return text;
}

// A chord tone as the compiler reads it: an optional "+" or "-", decimal digits; else 0.
int ToneValue(std::string_view item) {
  item = Trim(item);
  // std::from_chars accepts a leading "-" but not "+", so the plus is dropped here: "+14" reads as
  // 14.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  // The whole item must parse: "9b" or an empty item gives 0.
  return error == std::errc() && end == item.data() + item.size() ? value : 0;
}

// The number of a key written the way the window asks for it ("0", "1", ... without leading
// zeros), or -1 for any other key.
int64_t EntryNumber(std::string_view key) {
  // Ten digits at most keep the value inside int64_t, and a leading zero rejects "01", so only the
  // plain spelling of a number matches.
  if (key.empty() || key.size() > 10 || (key.size() > 1 && key.front() == '0')) return -1;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  return error == std::errc() && end == key.data() + key.size() ? value : -1;
}

}  // namespace

std::string_view NoteName(int mark, int semitones) {
  // An out-of-range mark falls back to row 0.
  if (mark < 0 || mark >= kMarkCount) mark = 0;
  return kNoteNames[mark][PitchClass(semitones)];
}

std::string FillTemplate(std::string_view pattern, int root, int mark) {
  std::string text(pattern);
  for (int k = 0; k < 12; ++k) {
    const std::string placeholder = "[" + std::to_string(k) + "]";
    // Placeholders are filled from [0] to [11]; note names hold no brackets, so a filled note
    // never forms a later placeholder. Root 2, mark 1: "[0]" becomes "D", "[4]" becomes "F#".
    text = pelorund::ReplaceText(text, placeholder, NoteName(mark, k + root), true).Text;
  }
  return text;
}

std::string_view NoEntryName() { return kNoEntry; }

TProgressionCategory ReadProgressionCategory(const pelorund::TIniFile& ini, std::string_view section) {
  TProgressionCategory category;
  category.Comment = ini.ReadString(section, "comment");
  const int count = ini.ReadInteger(section, "count", 0);
  if (count < 1) {
    category.Entries.push_back({std::string(kNoEntry), {}});
    return category;
  }
  // Keys "0" to count-1, the first of equal keys counting; gathered from the lines that exist,
  // so a huge count costs nothing.
  std::map<int64_t, std::string> values;
  for (const auto& [key, value] : ini.SectionPairs(section)) {
    const int64_t number = EntryNumber(key);
    // emplace keeps the first value of a repeated number, and the map orders entries by number
    // rather than by file order.
    if (number >= 0 && number < count) values.emplace(number, value);
  }
  for (const auto& [number, value] : values) {
    std::vector<std::string> items = pelorund::SplitCommaList(value);
    // Item 0 is the name and item 1 the template; further items are ignored.
    if (items.size() < 2) continue;
    category.Entries.push_back({std::move(items[0]), std::move(items[1])});
  }
  return category;
}

std::string Separated(std::string text) {
  if (!text.empty() && text.back() != ' ' && text.back() != '\t' && text.back() != '\n' &&
      text.back() != '\r')
    text += ' ';
  return text;
}

std::string_view IntervalName(int semitones) { return kIntervalNames[PitchClass(semitones)]; }

std::string_view HeaderNoteName(int semitones) { return kHeaderNoteNames[PitchClass(semitones)]; }

std::array<std::string_view, 12> ChordMarks(std::string_view distances) {
  std::array<std::string_view, 12> marks{};
  const std::vector<std::string> items = pelorund::SplitCommaList(distances);
  // An empty list returns before the root is marked, so every mark stays empty.
  if (items.empty()) return marks;
  // The root is set first, so a later item of pitch class 0 overrides it: 12 keeps "●", 24 turns
  // it into "○".
  marks[0] = kToneMark;
  for (const std::string& item : items) {
    const int tone = ToneValue(item);
    // Tones 0 to 12 are chord tones; "4,7,14" marks 4 and 7 with "●" and 2 with "○".
    marks[static_cast<size_t>(PitchClass(tone))] = tone < 0 || tone > 12 ? kTensionMark : kToneMark;
  }
  return marks;
}

std::vector<TChordRow> ReadChordRows(const pelorund::TIniFile& chordIni) {
  std::vector<TChordRow> rows;
  for (const auto& [name, distances] : chordIni.SectionPairs("chord"))
    rows.push_back({name, ChordMarks(distances)});
  return rows;
}

std::string ChordText(int root, int mark, std::string_view chordName) {
  std::string text(NoteName(mark, root));
  text += '(';
  text += chordName;
  text += ") ";
  return text;
}

std::string_view ControlSection(TControlKind kind) {
  switch (kind) {
    case TControlKind::ControlChange:
      return "ControlChange";
    case TControlKind::Extend:
      return "Extend";
    case TControlKind::ProgramChange:
      // ProgramChange, and any value outside the enumerators, leave the switch and end at the last
      // return.
      break;
  }
  return "ProgramChange";
}

std::vector<std::string> ReadControlNames(const pelorund::TIniFile& controlsIni, TControlKind kind) {
  std::vector<std::string> names;
  names.reserve(128);
  // Key i holds the name of program or controller number i.
  for (int i = 0; i < 128; ++i)
    names.push_back(controlsIni.ReadString(ControlSection(kind), std::to_string(i)));
  return names;
}

std::string ControlText(TControlKind kind, int index, std::string_view name) {
  switch (kind) {
    case TControlKind::ProgramChange:
      // Program numbers are written one-based: index 0 gives "@1 'name".
      return "@" + std::to_string(index + 1) + " '" + std::string(name) + "\r\n";
    case TControlKind::ControlChange:
      // "%2.2x" writes at least two lower-case hexadecimal digits: index 10 gives "h$0a,  0
      // 'name".
      return "h" + pelorund::Format("$%2.2x,  0 ", index) + "'" + std::string(name) + "\r\n";
    case TControlKind::Extend:
      break;
  }
  // Special commands are inserted as the bare name, with a trailing blank so the next insert stays
  // apart.
  return Separated(std::string(name));
}

}  // namespace input_text
