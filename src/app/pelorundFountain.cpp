// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pelorundFountain.h"

#include <Qsci/qsciscintilla.h>

#include <string>

#include "editing/EditorLineU.h"
#include "app/ScintillaCall.h"

namespace {

// Stored per line with SCI_SETLINESTATE to mark a line that ends inside a brace. A styling call
// that starts mid-document reads it from the line above to resume in the right state.
constexpr int kInBraceState = 1;

// The bytes of the editor's UTF-8 buffer from `start` to `end`.
std::string TextRange(const QsciScintilla* editor, long start, long end) {
  // SCI_GETTEXTRANGE writes a terminating NUL, so the buffer is one byte longer and is then cut
  // back. For example, start 10 and end 14 allocate 5 bytes and keep 4.
  std::string bytes(static_cast<size_t>(end - start) + 1, '\0');
  editor->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
  bytes.resize(static_cast<size_t>(end - start));
  return bytes;
}

}  // namespace

TPelorundFountain::TPelorundFountain(QObject* parent) : QsciLexerCustom(parent) {}

const char* TPelorundFountain::language() const { return "MML"; }

// kNames must list StyleCount names in the order of the style numbers. Any number outside
// 0..StyleCount-1 gives an empty string.
QString TPelorundFountain::description(int style) const {
  static const char* const kNames[StyleCount] = {"Default", "Ank",    "Comment", "DBCS",  "Int",
                                                 "Str",     "Symbol", "Macro",   "Chord", "Brace"};
  return style >= 0 && style < StyleCount ? QString::fromLatin1(kNames[style]) : QString();
}

// Default, and any unlisted style, takes textColor_, the colour last given to SetEditorFont.
QColor TPelorundFountain::defaultColor(int style) const {
  switch (style) {
    case Ank: return QColor(128, 0, 0);
    case DBCS:
    case Comment:
    case Brace: return QColor(128, 128, 128);
    case Int: return QColor(0, 0, 0);
    case Str: return QColor(128, 0, 128);
    case Symbol: return QColor(0, 0, 128);
    case Macro: return QColor(0, 128, 0);
    case Chord: return QColor(0, 0, 255);
    default: return textColor_;
  }
}

QFont TPelorundFountain::defaultFont(int style) const {
  QFont font = font_;
  if (style == Macro) font.setBold(true);
  return font;
}

QColor TPelorundFountain::defaultPaper(int /*style*/) const { return QColor(Qt::white); }

// The Default after the switch covers a value outside the listed kinds.
int TPelorundFountain::StyleOf(pelorund::TTokenKind kind) {
  using pelorund::TTokenKind;
  switch (kind) {
    case TTokenKind::Ank: return Ank;
    case TTokenKind::Comment: return Comment;
    case TTokenKind::DBCS: return DBCS;
    case TTokenKind::Int: return Int;
    case TTokenKind::Str: return Str;
    case TTokenKind::Symbol: return Symbol;
    case TTokenKind::Macro: return Macro;
    case TTokenKind::Chord: return Chord;
    case TTokenKind::Brace: return Brace;
  }
  return Default;
}

// Every style gets the new font, with Macro made bold through defaultFont. Only Default gets the
// new colour; the other styles keep their colours from defaultColor.
void TPelorundFountain::SetEditorFont(const QFont& font, const QColor& textColor) {
  font_ = font;
  textColor_ = textColor;
  for (int style = 0; style < StyleCount; ++style) setFont(defaultFont(style), style);
  setColor(textColor, Default);
}

void TPelorundFountain::styleText(int start, int end) {
  const QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  long line = Sci(ed, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
  const long lastLine = Sci(ed, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
  const long length = Sci(ed, QsciScintillaBase::SCI_GETLENGTH);
  bool inBrace = line > 0 && Sci(ed, QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)) ==
                                 kInBraceState;
  for (; line <= lastLine; ++line) {
    const long lineStart = Sci(ed, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineEnd = Sci(ed, QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // The span up to nextStart includes the line-end bytes, so they are styled too. On the last
    // line the call comes back below lineEnd, and the document length is used instead.
    long nextStart = Sci(ed, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    if (nextStart < lineEnd) nextStart = length;  // the last line

    // The tokenizer works on the code page 932 form of the line. Token positions are characters,
    // so they are turned back into UTF-8 byte offsets for Scintilla.
    const editor_line::TLineText text = editor_line::MapLine(TextRange(ed, lineStart, lineEnd));
    tokens_.clear();
    // TokenizeLine takes the brace state at the line's start and returns the state at its end.
    inBrace = pelorund::TokenizeLine(text.Cp932, inBrace, tokens_);

    startStyling(static_cast<int>(lineStart));
    // setStyling lengths are consecutive, so gaps before tokens are filled with Default. For
    // example, an ASCII token at characters 3..4 gives Default for 3 bytes, then the token style
    // for 2, leaving styled at 5.
    int styled = 0;  // bytes of the line styled so far
    for (const pelorund::TToken& token : tokens_) {
      const int from = text.Utf8OffsetOfChar(token.start);
      const int to = text.Utf8OffsetOfChar(token.start + token.length);
      if (from > styled) setStyling(from - styled, Default);
      setStyling(to - from, StyleOf(token.kind));
      styled = to;
    }
    // This covers what follows the last token plus the line end. For example, 10 text bytes with
    // CR LF and styled at 5 leave 7 bytes of Default.
    const int rest = static_cast<int>(nextStart - lineStart) - styled;
    if (rest > 0) setStyling(rest, Default);
    // The saved state is what the next line, or a later styleText call, starts from.
    ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                      static_cast<long>(inBrace ? kInBraceState : 0));
  }
}
