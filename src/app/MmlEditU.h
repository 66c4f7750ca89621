// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintilla.h>

/// The MML editor control: QScintilla that also draws a grey mark at every line end and behind
/// the last line.
class TMmlEdit : public QsciScintilla {
  Q_OBJECT
 public:
  /// An empty editor for MML: UTF-8 inside, CR LF line ends, tabs of 4, line numbers, no
  /// automatic indentation or completion; the caret may stand beyond the end of a line.
  explicit TMmlEdit(QWidget* parent = nullptr);

  /// Widens the line-number margin to the digits of the line count (at least four) and one
  /// digit more, since the numbers stand a little way in from the margin's right edge.
  void FitLineNumbers();

 protected:
  void paintEvent(QPaintEvent* event) override;
  /// The wheel scrolls one line per notch.
  void wheelEvent(QWheelEvent* event) override;

 private:
  int wheelDelta_ = 0;
};
