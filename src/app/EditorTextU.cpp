// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/EditorTextU.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/ScintillaCall.h"
#include "editing/DocumentTextU.h"
#include "editing/StrUnit.h"

namespace editor_text {

namespace {

// Bytes every line break takes in text_, whatever break the editor holds; OffsetOf and
// PlaceCaretAtByte both count it.
constexpr size_t kLineBreak = 2;  // CR LF

}  // namespace

// Reads the UTF-8 buffer once, then builds per line its code page 932 mapping and the parallel
// tables that PositionOf and OffsetOf search; the selection is converted last because OffsetOf
// needs those tables.
TEditorText::TEditorText(QsciScintilla& editor) : editor_(editor) {
  const long length = Sci(&editor, QsciScintillaBase::SCI_GETLENGTH);
  // SCI_GETTEXT writes a terminating NUL, so one byte more is reserved and cut off again
  // afterwards.
  std::string utf8(static_cast<size_t>(length) + 1, '\0');
  editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length) + 1,
                       static_cast<void*>(utf8.data()));
  utf8.resize(static_cast<size_t>(length));

  // Line by line, whatever break the editor holds, so that every break counts as CR LF.
  const long lines = std::max(Sci(&editor, QsciScintillaBase::SCI_GETLINECOUNT), 1L);
  for (long line = 0; line < lines; ++line) {
    const long start = Sci(&editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = Sci(&editor, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (line > 0) text_ += "\r\n";
    // The four per-line vectors grow together, so one index names the same line in each. Worked:
    // editor text "ab\ncd" gives offsets 0 and 4 (two bytes plus CR LF), positions 0 and 3, ends 2
    // and 5.
    lineOffsets_.push_back(text_.size());
    linePositions_.push_back(start);
    lineEnds_.push_back(end);
    lines_.push_back(editor_line::MapLine(std::string_view(utf8).substr(
        static_cast<size_t>(start), static_cast<size_t>(std::max(end - start, 0L)))));
    text_ += lines_.back().Cp932;
  }

  const long selStart = Sci(&editor, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selEnd = Sci(&editor, QsciScintillaBase::SCI_GETSELECTIONEND);
  selStart_ = OffsetOf(selStart);
  // Keeps selEnd_ from ever lying below selStart_, so SelLength() cannot wrap around.
  selEnd_ = std::max(OffsetOf(selEnd), selStart_);
}

// Finds the line by its offset in text_, then turns the code page 932 bytes into the line into
// UTF-8 bytes through that line's mapping.
long TEditorText::PositionOf(size_t offset) const {
  // The last line that starts at or before the offset.
  const auto it = std::upper_bound(lineOffsets_.begin(), lineOffsets_.end(), offset);
  const size_t line = static_cast<size_t>(std::max<ptrdiff_t>(it - lineOffsets_.begin() - 1, 0));
  const size_t within = offset - lineOffsets_[line];
  const size_t length = lines_[line].Cp932.size();
  if (within <= length) return linePositions_[line] + lines_[line].Utf8OffsetOfCp932(within);
  // Inside the line break: between CR and LF where the editor holds both, else the next line.
  const long next = line + 1 < linePositions_.size() ? linePositions_[line + 1] : lineEnds_[line];
  // Example: a line ends at position 10. If the editor holds CR LF, the next line starts at 12, so
  // 1 byte into the break gives 11. If it holds only LF, the next line starts at 11, and 2 bytes
  // in also gives 11, the next line's start. On the last line, the position is clamped to its end.
  return std::min(lineEnds_[line] + static_cast<long>(within - length), next);
}

// The inverse of PositionOf: finds the line by editor position, then maps the UTF-8 column into
// code page 932 bytes.
size_t TEditorText::OffsetOf(long position) const {
  const auto it = std::upper_bound(linePositions_.begin(), linePositions_.end(), position);
  const size_t line = static_cast<size_t>(std::max<ptrdiff_t>(it - linePositions_.begin() - 1, 0));
  const long column = std::max(position - linePositions_[line], 0L);
  const long length = lineEnds_[line] - linePositions_[line];
  if (column <= length) {
    return lineOffsets_[line] +
           static_cast<size_t>(lines_[line].Cp932OffsetOfUtf8(static_cast<size_t>(column)));
  }
  // A position inside the editor's own break counts into the CR LF, at most kLineBreak bytes, so
  // it never reaches the next line's bytes.
  return lineOffsets_[line] + lines_[line].Cp932.size() +
         std::min(static_cast<size_t>(column - length), kLineBreak);
}

// Both ends come from the snapshot, so it must still match the editor's text; SCI_SETSEL leaves
// the caret at `to`.
void TEditorText::Select(size_t start, size_t length) const {
  const long from = PositionOf(start);
  const long to = PositionOf(start + length);
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from), to);
}

void TEditorText::Replace(size_t start, size_t length, const QString& text) const {
  const long from = PositionOf(start);
  const long to = PositionOf(start + length);
  const QByteArray utf8 = text.toUtf8();
  editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
  editor_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()),
                        utf8.constData());
  // Editor positions are bytes of its UTF-8 buffer, so the inserted length is measured in UTF-8
  // bytes too.
  editor_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(from),
                        from + static_cast<long>(utf8.size()));
}

// Every PositionOf here reads the snapshot taken before any replacement. That works only because
// the replacements run from the last offset backward and the offsets do not overlap.
long TEditorText::ReplaceEach(const std::vector<size_t>& offsets, size_t keyLength,
                              const QString& text) const {
  if (offsets.empty()) return 0;
  const QByteArray utf8 = text.toUtf8();
  const long inserted = static_cast<long>(utf8.size());
  long growth = 0;
  // From the back, so that the positions of the occurrences before stay valid.
  editor_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
    const long from = PositionOf(*it);
    const long to = PositionOf(*it + keyLength);
    editor_.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    editor_.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(inserted),
                          utf8.constData());
    // Sum of bytes inserted minus bytes removed; e.g. two occurrences of 3 bytes replaced by 5
    // bytes each give 4.
    growth += inserted - (to - from);
  }
  editor_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
  return growth;
}

// PosFrom takes a 1-based start and returns a 1-based position, or 0 when nothing is found.
// Worked: key "aa" in "aaaa" finds 1 (offset 0), searches on from 3 and finds 3 (offset 2), then
// from 5 finds nothing, so the occurrences never overlap.
std::vector<size_t> ReplaceOffsets(std::string_view text, std::string_view key) {
  std::vector<size_t> offsets;
  size_t p = pelorund::PosFrom(key, text, 1);
  while (p != 0) {
    offsets.push_back(p - 1);
    // The text behind an occurrence is the same before and after it is replaced.
    p = pelorund::PosFrom(key, text, static_cast<int64_t>(p + key.size()));
  }
  return offsets;
}

void InsertAtCaret(QsciScintilla& editor, const QString& text) { editor.replaceSelectedText(text); }

void FocusEditor(QsciScintilla& editor) {
  editor.activateWindow();
  editor.setFocus();
}

std::string LineUtf8(const QsciScintilla& editor, int line) {
  const long start = Sci(&editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long end = Sci(&editor, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  // A negative start or an empty line gives an empty string without reading the editor.
  if (start < 0 || end <= start) return {};
  std::string bytes(static_cast<size_t>(end - start) + 1, '\0');
  editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
  bytes.resize(static_cast<size_t>(end - start));
  return bytes;
}

std::pair<int, int> CaretLineColumn(const QsciScintilla& editor) {
  const long caret = Sci(&editor, QsciScintillaBase::SCI_GETCURRENTPOS);
  const long line = Sci(&editor, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  const long lineStart = Sci(&editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  // substr clamps a count that runs past the line, so the caret is counted at the line's end at
  // most.
  const std::string before = LineUtf8(editor, static_cast<int>(line)).substr(0, static_cast<size_t>(caret - lineStart));
  // The column is the code page 932 length of the text before the caret, plus one; e.g. two
  // characters of two bytes each before the caret give column 5.
  return {static_cast<int>(line) + 1, static_cast<int>(editor_line::MapLine(before).Cp932.size()) + 1};
}

void PlaceCaret(QsciScintilla& editor, int row, int column) {
  const int line = row - 1;
  const long lineStart = Sci(&editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const int offset = editor_line::MapLine(LineUtf8(editor, line)).Utf8OffsetOfChar(column);
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(lineStart + offset));
}

void PlaceCaretAtByte(QsciScintilla& editor, size_t offset) {
  const int lines = editor.lines();
  for (int line = 0; line < lines; ++line) {
    const editor_line::TLineText text = editor_line::MapLine(LineUtf8(editor, line));
    const size_t length = text.Cp932.size();
    if (offset <= length || line + 1 == lines) {
      const long lineStart = Sci(&editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
      const int utf8 = text.Utf8OffsetOfCp932(std::min(offset, length));
      editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(lineStart + utf8));
      return;
    }
    offset -= std::min(offset, length + kLineBreak);
  }
}

int TrackCount(QsciScintilla& editor) {
  // Builds a whole snapshot on each call, so the cost grows with the text.
  return static_cast<int>(doc_text::TrackPositions(TEditorText(editor).Text()).size());
}

int JumpToTrack(QsciScintilla& editor, int number) {
  const std::vector<size_t> positions = doc_text::TrackPositions(TEditorText(editor).Text());
  // The upper bound is at least 1, so std::clamp keeps a valid range even when there are no
  // tracks.
  const int clamped = std::clamp(number, 1, std::max(1, static_cast<int>(positions.size())));
  if (positions.empty()) return clamped;
  PlaceCaretAtByte(editor, positions[static_cast<size_t>(clamped - 1)]);
  // Resets the horizontal scroll before SCI_SCROLLCARET, so the line's start is what comes into
  // view.
  editor.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
  editor.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  return clamped;
}

}  // namespace editor_text
