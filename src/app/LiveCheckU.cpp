// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LiveCheckU.h"

#include <Qsci/qsciscintilla.h>

#include <QHelpEvent>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "common/FileUtils.h"
#include "common/Format.h"
#include "app/ScintillaCall.h"

namespace {

/// The editor's whole text, as the UTF-8 bytes it holds.
std::string EditorBytes(const QsciScintilla* editor) {
  // Same reserve-one-for-NUL step as the editor snapshot; the result holds exactly the editor's
  // byte positions.
  const long length = Sci(editor, QsciScintillaBase::SCI_GETLENGTH);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  editor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), text.data());
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

// An edit restarts a single-shot pause. When the pause runs out, the text goes to the runner,
// whose outcome returns on this object's thread to Show. Show marks errors and warnings in the
// editor and updates the label.
TLiveCheck::TLiveCheck(QsciScintilla* editor, const std::filesystem::path& chordIni, QObject* parent)
    : QObject(parent), editor_(editor), pause_(new QTimer(this)), label_(new QLabel) {
  pause_->setSingleShot(true);
  pause_->setTimerType(Qt::PreciseTimer);  // the pause is what a user waits for: keep it exact
  pause_->setInterval(kPauseMs);
  connect(pause_, &QTimer::timeout, this, &TLiveCheck::Submit);
  connect(editor_, &QsciScintilla::textChanged, this, &TLiveCheck::TextChanged);
  // label_ has no parent until a status bar takes it. The lambda deletes it only if it is still
  // parentless; otherwise its parent owns it.
  connect(this, &QObject::destroyed, label_, [label = label_] {
    if (label->parent() == nullptr) delete label;  // never placed in a status bar
  });

  // The indicator and marker numbers come from the editor and are kept, so Show can clear exactly
  // these marks.
  errorIndicator_ = editor_->indicatorDefine(QsciScintilla::SquigglePixmapIndicator);
  editor_->setIndicatorForegroundColor(QColor(220, 0, 0), errorIndicator_);
  warningMarker_ = editor_->markerDefine(QsciScintilla::RightTriangle);
  editor_->setMarkerBackgroundColor(QColor(240, 160, 0), warningMarker_);
  editor_->setMarkerForegroundColor(QColor(150, 90, 0), warningMarker_);
  // Margin 1 holds the warning marks beside the line numbers.
  editor_->setMarginType(1, QsciScintilla::SymbolMargin);
  // The mask lets only the warning marker appear in margin 1.
  editor_->setMarginMarkerMask(1, 1 << warningMarker_);
  editor_->setMarginWidth(1, 12);
  // The filter is on the viewport because that is where tooltip events for the text arrive.
  editor_->viewport()->installEventFilter(this);

  label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label_->setMinimumWidth(150);

  // A chord file that cannot be read gives the runner an empty string.
  const std::string chords = pelorund::ReadFileBytes(chordIni).value_or(std::string());
  runner_ = std::make_unique<TCheckRunner>(
      [this](TCheckOutcome outcome) {
        // From the runner's thread to the window's: the outcome travels in a queued call.
        auto shared = std::make_shared<TCheckOutcome>(std::move(outcome));
        QMetaObject::invokeMethod(this, [this, shared] { Show(std::move(*shared)); }, Qt::QueuedConnection);
      },
      chords);
}

// Ends the runner before any other member is destroyed, whatever the declaration order.
TLiveCheck::~TLiveCheck() { runner_.reset(); }

// A negative pause is taken as 0.
void TLiveCheck::SetPause(int ms) { pause_->setInterval(std::max(0, ms)); }

// Skips the pause; the latency of this check is measured from now.
void TLiveCheck::CheckNow() {
  lastEdit_ = std::chrono::steady_clock::now();
  pause_->stop();
  Submit();
}

void TLiveCheck::TextChanged() {
  lastEdit_ = std::chrono::steady_clock::now();
  // dirty_ stays set until Submit, so Show drops any outcome that arrives during the pause.
  dirty_ = true;
  runner_->Cancel();  // what runs checks a text that is gone
  pause_->start();
}

void TLiveCheck::Submit() {
  dirty_ = false;
  // The runner's generation number is kept so Show accepts only the outcome of this very text.
  submitted_ = runner_->Submit(EditorBytes(editor_));
}

void TLiveCheck::Show(TCheckOutcome outcome) {
  // An outcome for an older text, or one edited since, would mark the wrong places.
  if (outcome.Generation != submitted_ || dirty_) return;
  const long length = Sci(editor_, QsciScintillaBase::SCI_GETLENGTH);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(errorIndicator_));
  editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
  editor_->markerDeleteAll(warningMarker_);
  warningHandles_.clear();

  // Outcome offsets are byte positions in the submitted text. Because it has not been edited
  // since, these match the editor's positions; clamping keeps any range inside the buffer.
  auto clamp = [length](size_t offset) { return std::min<long>(static_cast<long>(offset), length); };
  if (outcome.State == TCheckState::Error || outcome.State == TCheckState::Unencodable) {
    const long start = clamp(outcome.Error.Start);
    const long end = clamp(outcome.Error.End);
    if (end > start) {
      editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
    }
  }
  // At most kMaxWarningMarks warnings get a margin mark; the label still counts all of them.
  const size_t marks = std::min<size_t>(outcome.Warnings.size(), kMaxWarningMarks);
  for (size_t i = 0; i < marks; ++i) {
    const TCheckMark& warning = outcome.Warnings[i];
    const long line = Sci(editor_, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(clamp(warning.Start)));
    const int handle = editor_->markerAdd(static_cast<int>(line), warningMarker_);
    // markerAdd returns a negative handle when it fails, and such a warning gets no tooltip.
    if (handle >= 0) warningHandles_.emplace_back(handle, pelorund::FromCp932(warning.Message));
  }

  label_->setText(StatusText(outcome));
  const bool failed = outcome.State != TCheckState::Ok;
  label_->setStyleSheet(failed ? QStringLiteral("color: #c00000;") : QString());
  QString tip;
  if (outcome.State == TCheckState::Error) tip = pelorund::FromCp932(outcome.Error.Message);
  label_->setToolTip(tip);

  // lastSong_ keeps the last song across outcomes without one, but SongChanged fires only when
  // this outcome brought a song.
  if (outcome.Song) lastSong_ = outcome.Song;
  shown_ = std::move(outcome);
  // Time from the last edit, or from CheckNow, to this display.
  latencyMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - lastEdit_).count();
  if (shown_->Song) emit SongChanged(lastSong_);
  emit CheckShown();
}

QString TLiveCheck::StatusText(const TCheckOutcome& outcome) const {
  namespace t = app_texts;
  switch (outcome.State) {
    case TCheckState::Unencodable:
      return pelorund::FromCp932(
          pelorund::Format(std::string(t::kMsgUnencodable).c_str(), outcome.Place.Row, outcome.Place.Column));
    case TCheckState::Error: {
      // The error start is clamped to the text, and its column is counted with
      // SCI_COUNTCHARACTERS, so a multibyte character counts once; line and column are shown
      // 1-based.
      const auto start = static_cast<unsigned long>(
          std::min<long>(static_cast<long>(outcome.Error.Start), Sci(editor_, QsciScintillaBase::SCI_GETLENGTH)));
      const long line = Sci(editor_, QsciScintillaBase::SCI_LINEFROMPOSITION, start);
      const long lineStart = Sci(editor_, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
      const long column = Sci(editor_, QsciScintillaBase::SCI_COUNTCHARACTERS, static_cast<unsigned long>(lineStart),
                              static_cast<long>(start));
      return pelorund::FromCp932(pelorund::Format(std::string(t::kCheckErrorFormat).c_str(), static_cast<int>(line) + 1,
                                                  static_cast<int>(column) + 1));
    }
    case TCheckState::Ok:
    case TCheckState::Cancelled:
      break;
  }
  // An Ok or Cancelled outcome without a song leaves the label empty.
  if (!outcome.Song) return {};
  const TSongLength length = SongLength(*outcome.Song);
  // Seconds split into minutes and seconds, e.g. 135 gives 2 and 15.
  std::string text = pelorund::Format(std::string(t::kSongLengthFormat).c_str(), static_cast<long long>(length.Bars),
                                      static_cast<long long>(length.Beats), static_cast<long long>(length.Seconds / 60),
                                      static_cast<long long>(length.Seconds % 60));
  if (!outcome.Warnings.empty())
    text += pelorund::Format(std::string(t::kCheckWarningsFormat).c_str(), static_cast<int>(outcome.Warnings.size()));
  return pelorund::FromCp932(text);
}

// Left of all the margins, returns the messages of every warning marked on that row. Over the
// text, returns the error message where the wavy line lies; elsewhere it returns nothing.
QString TLiveCheck::TipAt(const QPoint& point) const {
  if (!shown_) return {};
  int margins = 0;
  const long count = Sci(editor_, QsciScintillaBase::SCI_GETMARGINS);
  for (long i = 0; i < count; ++i) margins += static_cast<int>(Sci(editor_, QsciScintillaBase::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(i)));
  QStringList tips;
  if (point.x() < margins) {
    // The position is looked up at the margins' right edge, so the row is found even though the
    // point itself lies in a margin.
    const long position = Sci(editor_, QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(margins),
                              point.y());
    const long line = Sci(editor_, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    // Markers move with edits, so each marker's current line is asked for by its handle rather
    // than stored.
    for (const auto& [handle, message] : warningHandles_) {
      if (Sci(editor_, QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle)) == line)
        tips << message;
    }
    return tips.join(QLatin1Char('\n'));
  }
  const long position = Sci(editor_, QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(point.x()),
                            point.y());
  // SCI_POSITIONFROMPOINTCLOSE gives -1 when the point is near no character.
  if (position < 0) return {};
  // The wavy line moves with edits; the message belongs to it until the next check.
  if (Sci(editor_, QsciScintillaBase::SCI_INDICATORVALUEAT, static_cast<unsigned long>(errorIndicator_), position) != 0) {
    if (shown_->State == TCheckState::Unencodable) return StatusText(*shown_);
    return pelorund::FromCp932(shown_->Error.Message);
  }
  return {};
}

// Consumes the event only when it shows a tip; otherwise it hides any earlier tip and passes the
// event on.
bool TLiveCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_->viewport() && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = TipAt(help->pos());
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, editor_->viewport());
      return true;
    }
    QToolTip::hideText();
  }
  return QObject::eventFilter(watched, event);
}
