// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MmlEditU.h"
#include "app/ScintillaCall.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The colour of the line-end and end-of-file marks drawn in paintEvent.
const QColor kMarkColor(128, 128, 128);
constexpr int kWheelStep = 120;  // one notch of a mouse wheel

}  // namespace

TMmlEdit::TMmlEdit(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setEolMode(QsciScintilla::EolWindows);
  setTabWidth(4);
  setIndentationsUseTabs(true);
  setAutoIndent(false);
  setWrapMode(QsciScintilla::WrapNone);
  setBraceMatching(QsciScintilla::NoBraceMatch);
  setAutoCompletionSource(QsciScintilla::AcsNone);
  setMarginType(0, QsciScintilla::NumberMargin);
  setMarginLineNumbers(0, true);
  setMarginWidth(1, 0);
  setMarginsBackgroundColor(QColor(192, 192, 192));
  setMarginsForegroundColor(Qt::black);
  setSelectionBackgroundColor(QColor(0, 0, 128));
  setSelectionForegroundColor(Qt::white);
  // The caret may stand beyond the end of a line.
  SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, static_cast<unsigned long>(SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION));
  // Insert belongs to the menu entry, which also refreshes the status bar.
  if (QsciCommand* toggle = standardCommands()->find(QsciCommand::EditToggleOvertype)) toggle->setKey(0);
  // The margin is refitted whenever the line count changes, since a new digit may be needed.
  connect(this, &QsciScintilla::linesChanged, this, &TMmlEdit::FitLineNumbers);
  FitLineNumbers();
}

void TMmlEdit::FitLineNumbers() {
  // Example: 12345 lines gives 5 digits and a margin as wide as "000000". Any count up to 9999
  // gives the four-digit minimum, "00000".
  const qsizetype digits = std::max<qsizetype>(4, QString::number(lines()).size());
  setMarginWidth(0, QString(digits + 1, QLatin1Char('0')));
}

void TMmlEdit::paintEvent(QPaintEvent* event) {
  QsciScintilla::paintEvent(event);
  QPainter painter(viewport());
  long textLeft = 0;
  // The widths of margins 0 to 4 are summed, so the clip rectangle starts at the text area and no
  // mark is painted over a margin.
  for (int margin = 0; margin < 5; ++margin) {
    textLeft += Sci(this, SCI_GETMARGINWIDTHN, static_cast<unsigned long>(margin));
  }
  painter.setClipRect(QRect(static_cast<int>(textLeft), 0, viewport()->width(), viewport()->height()));
  painter.setPen(kMarkColor);
  const int lastLine = lines() - 1;
  const long first = Sci(this, SCI_GETFIRSTVISIBLELINE);
  // Only the visible lines are visited, plus one for a partly shown line, and never past the last
  // line.
  const long last = std::min<long>(lastLine, first + Sci(this, SCI_LINESONSCREEN) + 1);
  for (long line = first; line <= last; ++line) {
    const long end = Sci(this, SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    // The position of a line's end gives the point just after its last character, where the mark
    // is drawn.
    const long x = Sci(this, SCI_POINTXFROMPOSITION, 0, end);
    const long y = Sci(this, SCI_POINTYFROMPOSITION, 0, end);
    const long height = Sci(this, SCI_TEXTHEIGHT, static_cast<unsigned long>(line));
    const QRect cell(static_cast<int>(x) + 2, static_cast<int>(y), 8 * static_cast<int>(height), static_cast<int>(height));
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                     line == lastLine ? QStringLiteral("[EOF]") : QStringLiteral("\u21B5"));
  }
}

void TMmlEdit::wheelEvent(QWheelEvent* event) {
  // A wheel event with no vertical delta keeps QScintilla's own handling.
  if (event->angleDelta().y() == 0) return QsciScintilla::wheelEvent(event);
  // Deltas accumulate, so a high-resolution wheel sending 60 and then 60 scrolls one line on the
  // second event. Any remainder waits for the next event.
  wheelDelta_ += event->angleDelta().y();
  while (wheelDelta_ >= kWheelStep || wheelDelta_ <= -kWheelStep) {
    const bool up = wheelDelta_ > 0;
    // A positive delta scrolls up by one line; a negative one scrolls down.
    SendScintilla(SCI_LINESCROLL, 0UL, up ? -1L : 1L);
    wheelDelta_ += up ? -kWheelStep : kWheelStep;
  }
  event->accept();
}
