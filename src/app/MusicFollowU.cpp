// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MusicFollowU.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "playback/smf_play.h"
#include "app/ScintillaCall.h"

namespace {

// Edits recorded beyond this are not worth replaying: the highlight then stops.
constexpr size_t kMaxEdits = 100'000;

}  // namespace

// Sets up three things. The timer calls Step every kStepMs. A translucent box indicator, drawn
// under the text, marks the sounding note. Every SCN_MODIFIED notification goes to Modified, so
// each insertion and deletion after the snapshot is logged.
TMusicFollower::TMusicFollower(QsciScintilla* editor, QObject* parent)
    : QObject(parent), editor_(editor), timer_(new QTimer(this)) {
  timer_->setInterval(kStepMs);
  connect(timer_, &QTimer::timeout, this, &TMusicFollower::Step);
  // indicatorDefine hands back the indicator number that Highlight later selects before it clears
  // or fills.
  indicator_ = editor_->indicatorDefine(QsciScintilla::FullBoxIndicator);
  editor_->setIndicatorForegroundColor(QColor(255, 200, 40, 150), indicator_);
  editor_->setIndicatorDrawUnder(true, indicator_);
  connect(editor_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            Modified(position, type, length);
          });
  // Both the editor and its viewport get the filter, because in a Qt scroll area mouse presses and
  // wheel events reach the viewport while key presses reach the editor.
  editor_->installEventFilter(this);
  editor_->viewport()->installEventFilter(this);
}

// The text as it stands at this call becomes the base that the source map's offsets refer to. Only
// edits made after it are replayed by ToCurrent and ToSnapshot.
void TMusicFollower::MarkSnapshot() { edits_.clear(); }

// With a null song, player_ stays null, so the timer is not started and Step does nothing.
// Resetting shown_ makes the first tick redraw even if it lands on the same span pointer as
// before.
void TMusicFollower::Start(std::shared_ptr<const TSourceMap> song, const TSmfPlayer* player) {
  song_ = std::move(song);
  player_ = song_ ? player : nullptr;
  shown_ = nullptr;
  if (player_ != nullptr) timer_->start();
}

// The highlight is always cleared. Finished is emitted only when a player was being followed, so a
// second Stop emits nothing.
void TMusicFollower::Stop() {
  const bool was = player_ != nullptr;
  timer_->stop();
  player_ = nullptr;
  shown_ = nullptr;
  Highlight(0, 0);
  if (was) emit Finished();
}

// Only insertions and deletions of positive length are logged. Once the log is full, song_ is
// dropped and FollowTick clears the highlight from then on. The log itself is emptied only by
// MarkSnapshot.
void TMusicFollower::Modified(int position, int type, int length) {
  const bool inserted = (type & QsciScintillaBase::SC_MOD_INSERTTEXT) != 0;
  const bool deleted = (type & QsciScintillaBase::SC_MOD_DELETETEXT) != 0;
  if ((!inserted && !deleted) || length <= 0 || position < 0) return;
  if (edits_.size() >= kMaxEdits) {
    song_.reset();  // too much changed to trace the song's text any longer
    return;
  }
  edits_.push_back({static_cast<size_t>(position), static_cast<size_t>(length), inserted});
}

// Replays the edits oldest first. For example, offset 10, after "insert 3 at 5", becomes 13. After
// a later "delete 4 at 11", 13 falls inside [11,15) and becomes 11. An insertion exactly at the
// offset pushes it right.
size_t TMusicFollower::ToCurrent(size_t offset) const {
  for (const TEdit& edit : edits_) {
    if (edit.Inserted) {
      if (offset >= edit.Position) offset += edit.Length;
    } else if (offset >= edit.Position + edit.Length) {
      offset -= edit.Length;
    } else if (offset > edit.Position) {
      offset = edit.Position;  // inside deleted text
    }
  }
  return offset;
}

// The inverse of ToCurrent: edits are undone newest first. After "insert 3 at 5", offset 9 maps to
// 6, while 7 lies inside the inserted text and maps to 5.
size_t TMusicFollower::ToSnapshot(size_t offset) const {
  for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
    if (!edit->Inserted) {
      if (offset >= edit->Position) offset += edit->Length;
    } else if (offset >= edit->Position + edit->Length) {
      offset -= edit->Length;
    } else if (offset > edit->Position) {
      offset = edit->Position;  // inside inserted text
    }
  }
  return offset;
}

const TNoteSpan* TMusicFollower::FollowTick(int64_t tick) {
  if (!song_) {
    Highlight(0, 0);
    return nullptr;
  }
  const long caret = Sci(editor_, QsciScintillaBase::SCI_GETCURRENTPOS);
  // The track is the one holding the caret, mapped back to snapshot text. If no track holds it,
  // track 0 is used.
  const std::optional<int> track = song_->TrackAtPosition(ToSnapshot(static_cast<size_t>(std::max(0L, caret))));
  const TNoteSpan* span = song_->SpanAt(track.value_or(0), tick);
  if (span == shown_) return span;
  shown_ = span;
  if (span == nullptr) {
    Highlight(0, 0);
    return nullptr;
  }
  const size_t start = ToCurrent(span->Start);
  // Keeps end from falling below start, so Highlight always gets an empty or forward range.
  const size_t end = std::max(ToCurrent(span->End), start);
  Highlight(start, end);
  // Scrolling waits until no key, click or wheel has come for kTypingPauseMs, so the view does not
  // jump while the user works. SCI_SCROLLRANGE gives priority to its second argument, the span's
  // start.
  const bool typing = std::chrono::steady_clock::now() - lastInput_ < std::chrono::milliseconds(kTypingPauseMs);
  if (!typing) editor_->SendScintilla(QsciScintillaBase::SCI_SCROLLRANGE, static_cast<unsigned long>(end), static_cast<long>(start));
  return span;
}

// Clears the indicator over the whole text, then fills [start, end) clamped to the text's length,
// so Highlight(0, 0) only clears. The indicator must be made current first, because clear and fill
// act on the current one.
void TMusicFollower::Highlight(size_t start, size_t end) {
  const long length = Sci(editor_, QsciScintillaBase::SCI_GETLENGTH);
  editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator_));
  editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, length);
  const long from = std::min<long>(static_cast<long>(start), length);
  const long to = std::min<long>(static_cast<long>(end), length);
  if (to > from) editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
}

void TMusicFollower::Step() {
  if (player_ == nullptr) return;
  // Playback that has ended is noticed here, on the next timer step, and goes through Stop, so
  // Finished is emitted.
  if (!player_->Playing) {
    Stop();
    return;
  }
  const int32_t tick = player_->Position;
  emit PlayTick(tick);
  FollowTick(tick);
}

// Only records when input last came. The event is still passed on unchanged.
bool TMusicFollower::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::Wheel) {
    lastInput_ = std::chrono::steady_clock::now();
  }
  return QObject::eventFilter(watched, event);
}
