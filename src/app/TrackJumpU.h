// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

class QTimer;
class QsciScintilla;

/// The tool bar's track jump: its value picks a %TRACK command of the editor's text (1 the
/// first) and puts the caret on it; the range follows the song's tracks once typing pauses.
class TTrackJumpBox : public QSpinBox {
  Q_OBJECT
 public:
  TTrackJumpBox(QsciScintilla* editor, QWidget* parent);

  /// The range from the text as it is now.
  void UpdateRange();
  /// Puts the caret on the track command the value picks (also when the value did not change).
  void Jump();

 private:
  QsciScintilla* editor_;
  QTimer* pause_;
};
