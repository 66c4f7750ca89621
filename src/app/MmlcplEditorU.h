// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "editing/EditorSettingsU.h"
#include "app/MmlEditU.h"
#include "app/ToolIcons.h"
#include "playback/midi_out.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class QsciScintilla;
class TCompilePlayController;
class TEditorRuler;
class TLiveCheck;
class TMmlDocument;
class TMusicFollower;
class TPianoRollDock;
class TTrackJumpBox;
class TPelorundFountain;
class TWavExport;
class TfrmAbout;
class TfrmChord;
class TfrmChord2;
class TfrmFind;
class TfrmHelp;
class TfrmProgramChange;
class TfrmReplace;
class TfrmWarning;

/// Where the editor reads and writes its files and which MIDI devices it reaches.
struct TEditorEnvironment {
  std::filesystem::path AppDir;        // pelorund.bak, CompileLog.txt and pelorund.mid go here
  std::filesystem::path DialogDir;     // where the file dialogs start
  std::filesystem::path SettingsFile;  // the "MainForm" settings
  std::filesystem::path ChordIni;
  std::filesystem::path ProgressionIni;
  std::filesystem::path ControlsIni;
  std::filesystem::path ManualFile;         // the one Help shows first: Japanese where present
  std::filesystem::path EnglishManualFile;  // reachable from the help window
  TMidiBackendFactory MidiFactory;  // empty: the system's devices

  /// The running program's: its writable directory, its own name with ".ini", the data files
  /// beside it (or installed, or in the source tree's docs/ for the manual).
  static TEditorEnvironment ForProgram();
};

class TfrmMmlcplEditor;

/// One entry of the menus, the context menu or the tool bar, in the order shown.
struct TActionRow {
  enum TPlace { File, Edit, Search, Play, Tools, Help, Popup, ToolBarOnly };
  enum TFlag : unsigned { SeparatorBefore = 1, Checkable = 2, Disabled = 4 };
  /// Rows the window keeps a hold of; the piano roll's is its dock's own toggle.
  enum TId { Plain, ImportBend, ImportVolMix, ImportVelocity, ImportOctave, ImportExact, PianoRoll };

  TPlace Place;
  std::string_view Caption;  // code page 932
  QKeyCombination Key;
  std::optional<TToolIcon> Icon;
  int ToolBarOrder;  // 0: not on the tool bar
  unsigned Flags;
  void (*Run)(TfrmMmlcplEditor&);  // nullptr for check marks and the piano roll
  TId Id;
};

/// The main window: the editor, its menus, tool bar and status bar, wired to the document, the
/// compile-and-play controller and the secondary windows. The work itself is theirs.
class TfrmMmlcplEditor : public QMainWindow {
  Q_OBJECT
 public:
  /// Starts up: settings, the document named by the first argument that is no option, the
  /// player with its device list and default device, then (without a document) the template.
  explicit TfrmMmlcplEditor(const QStringList& args, TEditorEnvironment env = TEditorEnvironment::ForProgram());
  ~TfrmMmlcplEditor() override;

  [[nodiscard]] QsciScintilla* Editor() const { return editor_; }
  [[nodiscard]] TMmlDocument& Document() const { return *document_; }
  [[nodiscard]] TCompilePlayController& Controller() const { return *controller_; }
  /// The geometry read from the settings file at start-up.
  [[nodiscard]] const editor_settings::TWindowGeometry& StartGeometry() const { return startGeometry_; }
  [[nodiscard]] const TEditorEnvironment& Environment() const { return env_; }
  /// The entries of the menus, the context menu and the tool bar.
  [[nodiscard]] static std::span<const TActionRow> ActionRows();

 public slots:
  /// Asks about a modified document, then the template.
  void NewDocument();
  /// Imports a Standard MIDI File with the five option marks as a new untitled document.
  void Import();
  /// Compile and play: backup, background compile, then the outcome.
  void Run();
  /// Compile and play from the note or rest command at the caret (its first tick).
  void RunFromCaret();
  void Stop();
  void ToggleOverwrite();
  /// The font dialog; a chosen font is written to the settings file, then given to the editor.
  void ChooseFont();
  void ShowHelp();
  void ShowAbout();
  void Find();
  void FindNext();
  /// Shows the replace window; a selection turns "選択範囲を置換" on.
  void Replace();
  void ShowControls();
  void ShowChords();
  void ShowProgressions();
  /// Renders the document through the built-in synthesizer into a WAV file.
  void ExportWav();
  /// Track jump: the box's value picks a %TRACK command (1 the first).
  void JumpToTrack();
  /// Status panel 3 := the message, every CR LF replaced by one blank.
  void ShowStatus(const QString& message);
  /// Puts the caret on the command at a UTF-8 offset of the editor's text (a clicked note's).
  void GoToSource(size_t position);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateEditor();
  void CreateActions();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateViews();
  void WireDocument();
  void WireController();
  void StartUp(const QStringList& args);

  void RunCompile(std::optional<size_t> playFrom);
  void CaretMoved();
  void ShowCaretPos();
  void ShowModifiedMark();
  void ShowInsertMode();
  void ShowError(const QString& text);
  void ApplyFont(const editor_settings::TFontSettings& font);
  void WriteGeometry();

  TEditorEnvironment env_;
  editor_settings::TEditorSettings settings_;
  editor_settings::TFontSettings font_;
  editor_settings::TWindowGeometry startGeometry_;

  TMmlEdit* editor_ = nullptr;
  TPelorundFountain* lexer_ = nullptr;
  TEditorRuler* ruler_ = nullptr;
  TMmlDocument* document_ = nullptr;
  TCompilePlayController* controller_ = nullptr;
  TTrackJumpBox* trackJump_ = nullptr;
  QComboBox* devices_ = nullptr;
  QSlider* position_ = nullptr;
  QToolButton* playButton_ = nullptr;
  QToolButton* stopButton_ = nullptr;
  std::array<QLabel*, 4> statusPanels_{};
  QLabel* encodingPanel_ = nullptr;
  QMenu* popup_ = nullptr;
  std::array<QAction*, 5> importMarks_{};  // bend, volume mix, velocity, octave, exact

  TfrmAbout* about_ = nullptr;
  TfrmWarning* warning_ = nullptr;
  TfrmHelp* help_ = nullptr;
  TfrmFind* find_ = nullptr;
  TfrmReplace* replace_ = nullptr;
  TfrmChord* progressions_ = nullptr;
  TfrmChord2* chords_ = nullptr;
  TfrmProgramChange* controls_ = nullptr;
  TLiveCheck* liveCheck_ = nullptr;
  TMusicFollower* follower_ = nullptr;
  TPianoRollDock* pianoRoll_ = nullptr;
  TWavExport* wavExport_ = nullptr;

  bool shownOnce_ = false;
  bool closed_ = false;
};
