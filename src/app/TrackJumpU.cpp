// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrackJumpU.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
#include <QTimer>
#include <algorithm>

#include "app/EditorTextU.h"

// The line edit is read-only, so the value changes only through the arrows, keys or wheel. Each
// text change restarts a 400 ms single-shot timer, so UpdateRange runs once typing has paused that
// long.
TTrackJumpBox::TTrackJumpBox(QsciScintilla* editor, QWidget* parent)
    : QSpinBox(parent), editor_(editor), pause_(new QTimer(this)) {
  setObjectName(QStringLiteral("TrackJump"));
  setRange(1, 1);
  setFixedWidth(50);
  if (auto* text = findChild<QLineEdit*>()) text->setReadOnly(true);
  connect(this, &QSpinBox::valueChanged, this, &TTrackJumpBox::Jump);
  pause_->setSingleShot(true);
  pause_->setInterval(400);
  connect(editor_, &QsciScintilla::textChanged, pause_, qOverload<>(&QTimer::start));
  connect(pause_, &QTimer::timeout, this, &TTrackJumpBox::UpdateRange);
}

void TTrackJumpBox::UpdateRange() {
  // Signals are blocked so that lowering the maximum, which may clamp the value, does not fire
  // valueChanged and move the caret. With no tracks the maximum stays 1.
  const QSignalBlocker blocker(this);
  setMaximum(std::max(1, editor_text::TrackCount(*editor_)));
}

void TTrackJumpBox::Jump() {
  UpdateRange();
  const int number = editor_text::JumpToTrack(*editor_, value());
  {
    // The track number JumpToTrack reports is written back without emitting valueChanged, which
    // would call Jump again.
    const QSignalBlocker blocker(this);
    setValue(number);
  }
  editor_->setFocus();
}
