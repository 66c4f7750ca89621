// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MmlcplEditorU.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "app/CompilePlayU.h"
#include "editing/DocumentTextU.h"
#include "app/EditorFontU.h"
#include "app/EditorRulerU.h"
#include "app/EditorTextU.h"
#include "app/EncodingChoiceU.h"
#include "app/LiveCheckU.h"
#include "app/MmlDocumentU.h"
#include "app/MmlEditU.h"
#include "app/MusicFollowU.h"
#include "app/PianoRollU.h"
#include "app/TrackJumpU.h"
#include "app/ScintillaCall.h"
#include "app/WavExportU.h"
#include "app/frmAboutU.h"
#include "app/frmChord2U.h"
#include "app/frmChordU.h"
#include "app/frmFindU.h"
#include "app/frmHelpU.h"
#include "app/frmProgramChangeU.h"
#include "app/frmReplaceU.h"
#include "app/frmWarningU.h"
#include "app/pelorundFountain.h"
#include "common/AppUtils.h"
#include "common/FileUtils.h"

namespace fs = std::filesystem;
using pelorund::FromCp932;

namespace {

// A settings file may hold any size (its defaults are 4 × 3); the window never gets smaller than this.
constexpr int kMinimumWidth = 320;
// Minimum height in pixels; the minimum width is set above.
constexpr int kMinimumHeight = 200;

fs::path ToPath(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

QString FromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

// Showing, raising and activating brings a window to the front even when it is already open.
void ShowWindow(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

// The build order matters. The document, views and tool bar need editor_; the status bar reads
// liveCheck_ and document_; WireDocument needs trackJump_ from CreateToolBar; StartUp runs last,
// once everything is connected.
TfrmMmlcplEditor::TfrmMmlcplEditor(const QStringList& args, TEditorEnvironment env)
    : env_(std::move(env)), settings_(env_.SettingsFile), font_(editor_font::DesignFont()) {
  CreateEditor();
  // Without a configured dialog directory, the file dialogs start in the application directory.
  document_ = new TMmlDocument(editor_, this, env_.DialogDir.empty() ? env_.AppDir : env_.DialogDir);
  controller_ = new TCompilePlayController(env_.ChordIni, env_.AppDir, env_.MidiFactory, this);
  CreateViews();
  CreateActions();
  CreateToolBar();
  CreateStatusBar();
  WireDocument();
  WireController();
  StartUp(args);
}

// The controller is shut down here as well, which also covers a window destroyed without a close
// event.
TfrmMmlcplEditor::~TfrmMmlcplEditor() { controller_->Shutdown(); }

// ---------------------------------------------------------------------------------------------
// Building the window

void TfrmMmlcplEditor::CreateEditor() {
  // The editor is created without a parent; it is reparented once it joins the central widget's
  // layout below.
  editor_ = new TMmlEdit;
  lexer_ = new TPelorundFountain(editor_);
  editor_->setLexer(lexer_);

  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->exec(editor_->mapToGlobal(pos)); });
  // Caret moves and modified-state changes refresh the status-bar panels.
  connect(editor_, &QsciScintilla::cursorPositionChanged, this, &TfrmMmlcplEditor::CaretMoved);
  connect(editor_, &QsciScintilla::modificationChanged, this, &TfrmMmlcplEditor::ShowModifiedMark);

  ruler_ = new TEditorRuler(editor_);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ruler_);
  // The ruler sits above the editor with its natural height, while the editor takes all remaining
  // space through stretch 1.
  layout->addWidget(editor_, 1);
  setCentralWidget(central);
}

void TfrmMmlcplEditor::CreateViews() {
  about_ = new TfrmAbout(this);
  warning_ = new TfrmWarning(this);
  help_ = new TfrmHelp(this);
  find_ = new TfrmFind(this, editor_);
  replace_ = new TfrmReplace(this, editor_);
  // At most one of the two search windows is open.
  connect(find_, &TfrmFind::Shown, replace_, &QWidget::close);
  connect(replace_, &TfrmReplace::Shown, find_, &QWidget::close);
  progressions_ = new TfrmChord(this, editor_, env_.ProgressionIni);
  chords_ = new TfrmChord2(this, editor_, env_.ChordIni);
  controls_ = new TfrmProgramChange(this, editor_, env_.ControlsIni);

  liveCheck_ = new TLiveCheck(editor_, env_.ChordIni, this);
  follower_ = new TMusicFollower(editor_, this);
  wavExport_ = new TWavExport(this);
  // Finished reports one of three outcomes: the file was written, the export was cancelled, or it
  // failed with a message.
  connect(wavExport_, &TWavExport::Finished, this, [this](bool written, bool cancelled, const QString& message) {
    if (written) {
      ShowStatus(FromCp932(app_texts::kStatusWavDone) + FromPath(wavExport_->Target()));
    } else if (cancelled) {
      ShowStatus(FromCp932(app_texts::kStatusWavCancelled));
    } else {
      ShowError(message);
    }
  });

  pianoRoll_ = new TPianoRollDock(this);
  addDockWidget(Qt::BottomDockWidgetArea, pianoRoll_);
  // The piano roll dock starts hidden.
  pianoRoll_->hide();
  TPianoRollView* roll = pianoRoll_->View;
  // Live checking feeds the parsed song to the roll, and the follower moves its play marker. When
  // playing finishes, nullopt clears the marker.
  connect(liveCheck_, &TLiveCheck::SongChanged, roll, &TPianoRollView::SetSong);
  connect(follower_, &TMusicFollower::PlayTick, roll, [roll](qint64 tick) { roll->SetPlayTick(tick); });
  connect(follower_, &TMusicFollower::Finished, roll, [roll] { roll->SetPlayTick(std::nullopt); });
  // Clicking a note moves the caret to its source position.
  connect(roll, &TPianoRollView::NoteClicked, this, &TfrmMmlcplEditor::GoToSource);
}

void TfrmMmlcplEditor::CreateToolBar() {
  // The tool bar is looked up by its object name, so it must exist before CreateToolBar runs.
  QToolBar* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  bar->addSeparator();
  auto* trackLabel = new QLabel(FromCp932(app_texts::kTrackJumpLabel), bar);
  trackLabel->setObjectName(QStringLiteral("TrackJumpLabel"));
  bar->addWidget(trackLabel);
  trackJump_ = new TTrackJumpBox(editor_, bar);
  bar->addWidget(trackJump_);
  bar->addSeparator();

  auto button = [bar](std::string_view text, TToolIcon icon, const char* name) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setIcon(MakeToolIcon(icon));
    // Menu texts double as tooltips, with the '&' accelerator markers removed.
    b->setToolTip(FromCp932(text).remove(QLatin1Char('&')));
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  playButton_ = button(app_texts::kMenuRun, TToolIcon::Play, "PlayButton");
  connect(playButton_, &QToolButton::clicked, this, &TfrmMmlcplEditor::Run);
  stopButton_ = button(app_texts::kMenuStop, TToolIcon::Stop, "StopButton");
  connect(stopButton_, &QToolButton::clicked, this, &TfrmMmlcplEditor::Stop);

  position_ = new QSlider(Qt::Horizontal, bar);
  position_->setObjectName(QStringLiteral("PositionBar"));
  // The range stays at 0 to 0 until PlayStarted sets the song length as its maximum.
  position_->setRange(0, 0);
  position_->setValue(0);
  position_->setFixedWidth(80);
  bar->addWidget(position_);
  bar->addSeparator();

  devices_ = new QComboBox(bar);
  devices_->setObjectName(QStringLiteral("DeviceBox"));
  devices_->setFixedWidth(190);
  connect(devices_, &QComboBox::currentIndexChanged, this, [this](int index) {
    (void)controller_->SelectDevice(index);
    editor_->setFocus();
  });
  bar->addWidget(devices_);
}

namespace {

// A label whose text may be cut short, so a narrow status bar squeezes it rather than laying
// its neighbours over it.
void MayShrink(QLabel* label) {
  label->setMinimumWidth(0);
  // The Ignored horizontal policy lets the layout give the label less width than its text needs.
  label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
}

}  // namespace

void TfrmMmlcplEditor::CreateStatusBar() {
  // The first three panels get fixed widths: caret position, modified mark and insert mode. Any
  // panel after them is squeezable and takes the stretch; ShowStatus writes to the fourth.
  const int widths[] = {128, 50, 50};
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i < std::size(widths)) {
      panel->setFixedWidth(widths[i]);
      statusBar()->addWidget(panel);
    } else {
      MayShrink(panel);
      statusBar()->addWidget(panel, 1);
    }
    statusPanels_[i] = panel;
  }
  encodingPanel_ = new QLabel(this);
  encodingPanel_->setObjectName(QStringLiteral("EncodingPanel"));
  encodingPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MayShrink(liveCheck_->StatusLabel());
  // The live-check label and the encoding panel are permanent widgets, kept at the right end of
  // the status bar.
  statusBar()->addPermanentWidget(liveCheck_->StatusLabel());
  statusBar()->addPermanentWidget(encodingPanel_);
  encodingPanel_->setText(FromCp932(encoding_choice::EncodingName(document_->Encoding())));
}

void TfrmMmlcplEditor::WireDocument() {
  connect(document_, &TMmlDocument::NameChanged, this, [this](const QString& name) {
    // The title is also passed to pelorund::SetAppTitle, which sets the title used outside this
    // window.
    const QString title = name + QStringLiteral(" - Pelorund");
    setWindowTitle(title);
    pelorund::SetAppTitle(title);
  });
  connect(document_, &TMmlDocument::EncodingChanged, this, [this](pelorund::TTextEncoding encoding) {
    encodingPanel_->setText(FromCp932(encoding_choice::EncodingName(encoding)));
  });
  // Replacing the text refreshes the caret panels and the range of the track-jump box.
  connect(document_, &TMmlDocument::TextReplaced, this, &TfrmMmlcplEditor::CaretMoved);
  connect(document_, &TMmlDocument::TextReplaced, trackJump_, &TTrackJumpBox::UpdateRange);
}

void TfrmMmlcplEditor::WireController() {
  TCompilePlayController* c = controller_;
  connect(c, &TCompilePlayController::StatusChanged, this, &TfrmMmlcplEditor::ShowStatus);
  connect(c, &TCompilePlayController::Failed, this, &TfrmMmlcplEditor::ShowError);
  connect(c, &TCompilePlayController::ErrorAt, this, [this](int row, int column) {
    // Rows are 1-based; a row outside the current text is ignored rather than moving the caret.
    if (row < 1 || editor_->lines() < row) return;
    editor_->setFocus();
    editor_text::PlaceCaret(*editor_, row, column);
  });
  connect(c, &TCompilePlayController::Warnings, this, [this](const fs::path& log) {
    warning_->LoadLog(log);
    warning_->ShowBeside(*this);
  });
  connect(c, &TCompilePlayController::BusyChanged, this, [this](bool busy) {
    // Both tool buttons are disabled while the controller is busy, and focus returns to the editor
    // afterwards.
    playButton_->setEnabled(!busy);
    stopButton_->setEnabled(!busy);
    if (!busy) editor_->setFocus();
  });
  connect(c, &TCompilePlayController::PlayStarted, this,
          [this](int length, std::shared_ptr<const TSourceMap> map) {
            position_->setMaximum(length);
            // The follower starts only when a source map came with the play.
            if (map) follower_->Start(std::move(map), controller_->Player());
          });
  connect(c, &TCompilePlayController::PositionChanged, position_, &QSlider::setValue);
  connect(c, &TCompilePlayController::PlayStopped, follower_, &TMusicFollower::Stop);
  connect(c, &TCompilePlayController::DeviceOpened, this, [this](bool open) {
    const int index = devices_->currentIndex();
    // With no entry selected, there is nothing to mark.
    if (index < 0) return;
    const QString name = controller_->Devices().value(index);
    // An unopened device gets the unavailable note appended; once it opens, the plain name is
    // restored.
    devices_->setItemText(index, open ? name : name + FromCp932(app_texts::kDeviceUnavailable));
  });
}

// ---------------------------------------------------------------------------------------------
// Start-up, showing and closing

void TfrmMmlcplEditor::StartUp(const QStringList& args) {
  // The signal is emitted by hand so the window title exists even before any document is loaded;
  // Load or New emits it again.
  emit document_->NameChanged(document_->Name());

  // A missing settings file is created from the design geometry and font before it is read. The
  // size is then held to at least the minimum.
  settings_.CreateIfMissing(editor_settings::kDesignGeometry, font_);
  startGeometry_ = settings_.ReadGeometry();
  move(startGeometry_.Left, startGeometry_.Top);
  resize(std::max(startGeometry_.Width, kMinimumWidth), std::max(startGeometry_.Height, kMinimumHeight));
  ApplyFont(settings_.ReadFont(font_));

  // Command line: options ("-") have no effect; the first other argument names the document
  // (an absolute path too: "/" begins a path here).
  bool loaded = false;
  // Example: the arguments "-x song.mml" pick "song.mml".
  const auto named =
      std::find_if(args.begin(), args.end(), [](const QString& arg) { return !arg.startsWith(QLatin1Char('-')); });
  if (named != args.end()) {
    try {
      document_->Load(*named);
      loaded = true;
    } catch (const std::exception& error) {
      ShowError(pelorund::ErrorText(error));
    }
  }

  {
    // The blocker stops filling the list and selecting index 0 from firing currentIndexChanged,
    // and so SelectDevice. OpenDefault opens the device instead.
    const QSignalBlocker blocker(devices_);
    devices_->addItems(controller_->Devices());
    if (devices_->count() == 0) {
      ShowError(FromCp932(app_texts::kMsgNoDevice));
    } else {
      devices_->setCurrentIndex(0);
    }
  }
  // A device that cannot be opened is marked in the list; play says so when it is asked to.
  (void)controller_->OpenDefault();
  // A document that could not be read leaves the template, as if none had been named.
  if (!loaded) document_->New();
}

void TfrmMmlcplEditor::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show centres the window on its screen and focuses the editor; later shows leave
  // the position alone.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (const QScreen* desktop = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(desktop->availableGeometry().center());
    move(frame.topLeft());
  }
  editor_->setFocus();
}

void TfrmMmlcplEditor::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Geometry is saved on each resize after the first show and before closing, so resizes during
  // construction are not written.
  if (shownOnce_ && !closed_) WriteGeometry();
}

void TfrmMmlcplEditor::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Activating the main window closes an open About box.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && about_->isVisible()) about_->close();
}

void TfrmMmlcplEditor::closeEvent(QCloseEvent* event) {
  // Once a close has been confirmed, any later close event is accepted at once.
  if (closed_) {
    event->accept();
    return;
  }
  // Playback stops before the question is asked.
  Stop();
  // A save that did not happen keeps the window open, so no edit is lost.
  if (!document_->ConfirmClose()) {
    event->ignore();
    return;
  }
  // closed_ is set before shutdown, so later resizes no longer write geometry and RunCompile
  // returns at once.
  closed_ = true;
  controller_->Shutdown();
  WriteGeometry();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Settings and font

void TfrmMmlcplEditor::WriteGeometry() {
  try {
    // A failing write is swallowed here, unlike in ChooseFont, where the error is shown.
    settings_.WriteGeometry({y(), x(), height(), width()});
  } catch (const std::exception&) {
    // The window works on without a writable settings file.
  }
}

void TfrmMmlcplEditor::ApplyFont(const editor_settings::TFontSettings& settings) {
  // font_ is stored first, since ChooseFont later builds on it.
  font_ = settings;
  const QFont font = editor_font::ToQFont(settings);
  const std::optional<uint32_t> rgb = editor_settings::ColorRgb(settings.Color);
  // A font setting without a readable colour falls back to black.
  lexer_->SetEditorFont(font, rgb ? QColor::fromRgb(*rgb) : QColor(Qt::black));
  editor_->setMarginsFont(font);
  // The margin is refitted because the new font changes the width of its digits.
  editor_->FitLineNumbers();
  ruler_->updateGeometry();
  ruler_->update();
}

void TfrmMmlcplEditor::ChooseFont() {
  const std::optional<QFont> chosen =
      pelorund::UserPrompts().ChooseFont(this, lexer_->defaultFont(TPelorundFountain::Default));
  if (!chosen) return;
  // The new setting is built from the chosen QFont together with the current font_.
  const editor_settings::TFontSettings font = editor_font::FromQFont(*chosen, font_);
  try {
    settings_.WriteFont(font);
  } catch (const std::exception& error) {
    ShowError(pelorund::ErrorText(error));
  }
  // The font is applied even when saving it failed, so the change then lasts only for this
  // session.
  ApplyFont(font);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmMmlcplEditor::NewDocument() {
  if (document_->ConfirmDiscard()) document_->New();
}

void TfrmMmlcplEditor::Import() {
  // The five menu marks are read in the field order of TImportOptions: WriteBend, MixVolume,
  // DirectVelocity, ReverseOctave, Exact.
  const TImportOptions options{importMarks_[0]->isChecked(), importMarks_[1]->isChecked(),
                               importMarks_[2]->isChecked(), importMarks_[3]->isChecked(),
                               importMarks_[4]->isChecked()};
  document_->Import(options, env_.ControlsIni);
}

void TfrmMmlcplEditor::Run() { RunCompile(std::nullopt); }

void TfrmMmlcplEditor::RunFromCaret() {
  // A negative caret position is clamped to 0 before it becomes a size_t.
  RunCompile(static_cast<size_t>(std::max(0L, Sci(editor_, QsciScintillaBase::SCI_GETCURRENTPOS))));
}

void TfrmMmlcplEditor::RunCompile(std::optional<size_t> playFrom) {
  // One compile at a time: the menu entry stays active while the tool buttons are disabled.
  if (controller_->Compiling() || closed_) return;
  // Any playback is stopped before compiling.
  controller_->Stop();
  TCompileRequest request;
  try {
    // Lines() throws on a character without a code page 932 form. The status is then cleared, the
    // error shown, and nothing is compiled.
    request.Source = doc_text::JoinLines(document_->Lines());
  } catch (const std::exception& error) {
    ShowStatus(QString());
    ShowError(pelorund::ErrorText(error));
    return;  // nothing is compiled
  }
  // An untitled document compiles to the backup file's name with ".mid". A named one uses its own
  // name in the working directory, so "song.mml" gives "song.mid".
  request.Output = document_->Untitled() ? doc_text::ReplaceExtension(controller_->BackupFile(), ".mid")
                                         : doc_text::ReplaceExtension(ToPath(document_->Name()), ".mid");
  try {
    // The backup, the MIDI file and the log never replace the document or one another.
    pelorund::TFileRoles roles;
    // An untitled document has no file to protect, so only named ones are registered as input.
    if (!document_->Untitled()) roles.Input(ToPath(document_->Name()), "document");
    roles.Output(controller_->BackupFile(), "backup");
    roles.Output(request.Output, "MIDI file");
    roles.Output(env_.AppDir / "CompileLog.txt", "log");
    roles.Check();
  } catch (const std::exception& error) {
    ShowStatus(QString());
    ShowError(pelorund::ErrorText(error));
    return;
  }
  // The raw editor text goes along, next to the converted source.
  request.EditorText = editor_->text().toStdString();
  request.PlayFrom = playFrom;
  // The follower records the current text before the compile begins.
  follower_->MarkSnapshot();
  controller_->Run(std::move(request));
}

void TfrmMmlcplEditor::Stop() { controller_->Stop(); }

void TfrmMmlcplEditor::ToggleOverwrite() {
  // The status panel is refreshed after toggling, since the editor's own Insert key binding was
  // removed.
  editor_->setOverwriteMode(!editor_->overwriteMode());
  ShowInsertMode();
}

void TfrmMmlcplEditor::ShowHelp() {
  // Pending events are processed before the manuals load.
  QCoreApplication::processEvents();
  help_->LoadManuals(env_.ManualFile, env_.EnglishManualFile);
  ShowWindow(help_);
}

void TfrmMmlcplEditor::ShowAbout() { ShowWindow(about_); }
void TfrmMmlcplEditor::Find() { find_->Open(); }
void TfrmMmlcplEditor::FindNext() { find_->btnFindClick(); }

void TfrmMmlcplEditor::Replace() {
  // An existing selection makes the replace window start limited to that selection.
  if (editor_->hasSelectedText()) replace_->chkSelectArea->setChecked(true);
  replace_->Open();
}

void TfrmMmlcplEditor::ShowControls() { controls_->Open(); }
void TfrmMmlcplEditor::ShowChords() { chords_->Open(); }
void TfrmMmlcplEditor::ShowProgressions() { progressions_->Open(); }

void TfrmMmlcplEditor::ExportWav() {
  // Only one WAV export runs at a time; a second request is ignored.
  if (wavExport_->Running()) return;
  const QString chosen = pelorund::UserPrompts().SaveFileName(
      this, FromPath(document_->DialogDir()), pelorund::DialogFilter(app_texts::kFilterWav, "*.wav"),
      QStringLiteral("wav"));
  if (chosen.isEmpty()) return;
  std::string source;
  try {
    pelorund::TFileRoles roles;
    // The WAV target is checked against the document file, so it never overwrites it.
    if (!document_->Untitled()) roles.Input(ToPath(document_->Name()), "document");
    roles.Output(ToPath(chosen), "WAV file");
    roles.Check();
    // The text is converted only after the file roles pass, and any failure from either stops the
    // export.
    source = doc_text::JoinLines(document_->Lines());
  } catch (const std::exception& error) {
    ShowError(pelorund::ErrorText(error));
    return;
  }
  ShowStatus(QString());
  // The status panel is cleared before the export starts; Finished reports the outcome.
  wavExport_->Start(std::move(source), env_.ChordIni, ToPath(chosen));
}

void TfrmMmlcplEditor::GoToSource(size_t position) {
  const long length = Sci(editor_, QsciScintillaBase::SCI_GETLENGTH);
  // The position is clamped to the document length, so a stale offset from the piano roll lands at
  // the end.
  editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                         static_cast<unsigned long>(std::min<long>(static_cast<long>(position), length)));
  editor_->setFocus();
}

void TfrmMmlcplEditor::JumpToTrack() { trackJump_->Jump(); }

// ---------------------------------------------------------------------------------------------
// The caret and the status bar

void TfrmMmlcplEditor::CaretMoved() {
  // A caret move refreshes all three fixed panels.
  ShowModifiedMark();
  ShowInsertMode();
  ShowCaretPos();
}

void TfrmMmlcplEditor::ShowCaretPos() {
  const auto [line, column] = editor_text::CaretLineColumn(*editor_);
  statusPanels_[0]->setText(FromCp932(doc_text::CaretPosText(line, column)));
}

void TfrmMmlcplEditor::ShowModifiedMark() {
  // document_ is checked because CreateEditor connects modificationChanged before document_ is
  // created.
  statusPanels_[1]->setText(document_ != nullptr && document_->Modified() ? FromCp932(app_texts::kModifiedMark)
                                                                          : QString());
}

void TfrmMmlcplEditor::ShowInsertMode() {
  statusPanels_[2]->setText(FromCp932(editor_->overwriteMode() ? app_texts::kOverwriteMode : app_texts::kInsertMode));
}

void TfrmMmlcplEditor::ShowStatus(const QString& message) {
  QString text = message;
  // CR LF pairs become spaces, so "a\r\nb" shows as "a b" on one line.
  statusPanels_[3]->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

// The error box takes the current window title, which includes the document name.
void TfrmMmlcplEditor::ShowError(const QString& text) { pelorund::UserPrompts().ShowError(windowTitle(), text); }
