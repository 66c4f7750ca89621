// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's commands as one table: each row is an entry of a menu, the context menu or
// the tool bar, in the order shown. A new command is a new row.
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <map>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "app/MmlDocumentU.h"
#include "app/MmlcplEditorU.h"
#include "app/PianoRollU.h"

// Each row gives a place, caption, shortcut, optional icon, tool bar order (0 for none), flags,
// command and id. A null command marks an action whose work is elsewhere: the checkable import
// options, the piano roll toggle and the disabled redo entry.
std::span<const TActionRow> TfrmMmlcplEditor::ActionRows() {
  namespace t = app_texts;
  using R = TActionRow;
  using W = TfrmMmlcplEditor;
  // Flags are or-ed per row; kSep puts a separator before the entry in its menu only, not on the
  // tool bar.
  constexpr unsigned kSep = R::SeparatorBefore;
  constexpr unsigned kMark = R::Checkable;
  // A default QKeyCombination means the action gets no shortcut.
  const QKeyCombination none;
  // Within each place, the rows' order is the entries' order, and the tool bar order numbers must
  // be unique, since CreateActions keys the tool bar by them.
  static const TActionRow rows[] = {
      {R::File, t::kMenuNew, Qt::CTRL | Qt::Key_N, TToolIcon::New, 1, 0, [](W& w) { w.NewDocument(); }, R::Plain},
      {R::File, t::kMenuOpen, Qt::CTRL | Qt::Key_O, TToolIcon::Open, 2, kSep, [](W& w) { w.document_->Open(); },
       R::Plain},
      {R::File, t::kMenuSave, Qt::CTRL | Qt::Key_S, TToolIcon::Save, 3, kSep, [](W& w) { w.document_->Save(); },
       R::Plain},
      {R::File, t::kMenuSaveAs, none, {}, 0, 0, [](W& w) { w.document_->SaveAs(); }, R::Plain},
      {R::File, t::kMenuImport, none, {}, 0, kSep, [](W& w) { w.Import(); }, R::Plain},
      {R::File, t::kMenuBendOn, none, {}, 0, kMark, nullptr, R::ImportBend},
      {R::File, t::kMenuVolMix, none, {}, 0, kMark, nullptr, R::ImportVolMix},
      {R::File, t::kMenuNoteVelo, none, {}, 0, kMark, nullptr, R::ImportVelocity},
      {R::File, t::kMenuOctaveRev, none, {}, 0, kMark, nullptr, R::ImportOctave},
      {R::File, t::kMenuExactImport, none, {}, 0, kMark, nullptr, R::ImportExact},
      {R::File, t::kMenuWavExport, none, {}, 0, kSep, [](W& w) { w.ExportWav(); }, R::Plain},
      {R::File, t::kMenuExit, none, {}, 0, kSep, [](W& w) { w.close(); }, R::Plain},

      {R::Edit, t::kMenuUndo, Qt::CTRL | Qt::Key_Z, TToolIcon::Undo, 4, 0, [](W& w) { w.editor_->undo(); },
       R::Plain},
      // Redo lives on the tool bar and in the context menu.
      {R::Edit, t::kMenuRedoDisabled, Qt::CTRL | Qt::Key_Y, {}, 0, R::Disabled, nullptr, R::Plain},
      {R::Edit, t::kMenuCut, Qt::CTRL | Qt::Key_X, TToolIcon::Cut, 6, kSep, [](W& w) { w.editor_->cut(); }, R::Plain},
      {R::Edit, t::kMenuCopy, Qt::CTRL | Qt::Key_C, TToolIcon::Copy, 7, 0, [](W& w) { w.editor_->copy(); }, R::Plain},
      {R::Edit, t::kMenuPaste, Qt::CTRL | Qt::Key_V, TToolIcon::Paste, 8, 0, [](W& w) { w.editor_->paste(); },
       R::Plain},
      {R::Edit, t::kMenuSelectAll, Qt::CTRL | Qt::Key_A, {}, 0, kSep,
       [](W& w) {
         // The focus comes first, so the editor takes the selection even when the command starts
         // from a menu.
         w.editor_->setFocus();
         w.editor_->selectAll();
       },
       R::Plain},
      {R::Edit, t::kMenuInsertMode, QKeyCombination(Qt::Key_Insert), {}, 0, kSep, [](W& w) { w.ToggleOverwrite(); },
       R::Plain},
      {R::Edit, t::kMenuFont, none, {}, 0, kSep, [](W& w) { w.ChooseFont(); }, R::Plain},
      {R::ToolBarOnly, t::kToolRedo, none, TToolIcon::Redo, 5, 0, [](W& w) { w.editor_->redo(); }, R::Plain},

      {R::Search, t::kMenuFind, Qt::CTRL | Qt::Key_F, {}, 0, 0, [](W& w) { w.Find(); }, R::Plain},
      {R::Search, t::kMenuFindNext, QKeyCombination(Qt::Key_F3), {}, 0, 0, [](W& w) { w.FindNext(); }, R::Plain},
      {R::Search, t::kMenuReplace, Qt::CTRL | Qt::Key_R, {}, 0, kSep, [](W& w) { w.Replace(); }, R::Plain},

      {R::Play, t::kMenuRun, Qt::CTRL | Qt::Key_P, {}, 0, 0, [](W& w) { w.Run(); }, R::Plain},
      {R::Play, t::kMenuStop, Qt::CTRL | Qt::Key_E, {}, 0, 0, [](W& w) { w.Stop(); }, R::Plain},
      {R::Play, t::kMenuPlayFromCaret, Qt::CTRL | Qt::SHIFT | Qt::Key_P, {}, 0, 0, [](W& w) { w.RunFromCaret(); },
       R::Plain},
      {R::Play, t::kMenuPianoRoll, none, {}, 0, kSep, nullptr, R::PianoRoll},

      {R::Tools, t::kMenuControls, none, {}, 0, 0, [](W& w) { w.ShowControls(); }, R::Plain},
      {R::Tools, t::kMenuChord, none, {}, 0, 0, [](W& w) { w.ShowChords(); }, R::Plain},
      {R::Tools, t::kMenuProgression, none, {}, 0, 0, [](W& w) { w.ShowProgressions(); }, R::Plain},

      {R::Help, t::kMenuHelpIndex, QKeyCombination(Qt::Key_F1), {}, 0, 0, [](W& w) { w.ShowHelp(); }, R::Plain},
      {R::Help, t::kMenuAbout, none, {}, 0, kSep, [](W& w) { w.ShowAbout(); }, R::Plain},

      // The context menu shows its shortcuts; the keys themselves reach the editor or the main menu.
      {R::Popup, t::kMenuUndo, Qt::CTRL | Qt::Key_Z, {}, 0, 0, [](W& w) { w.editor_->undo(); }, R::Plain},
      {R::Popup, t::kPopupRedo, Qt::CTRL | Qt::Key_Y, {}, 0, 0, [](W& w) { w.editor_->redo(); }, R::Plain},
      {R::Popup, t::kMenuCut, Qt::CTRL | Qt::Key_X, {}, 0, kSep, [](W& w) { w.editor_->cut(); }, R::Plain},
      {R::Popup, t::kMenuCopy, Qt::CTRL | Qt::Key_C, {}, 0, 0, [](W& w) { w.editor_->copy(); }, R::Plain},
      {R::Popup, t::kMenuPaste, Qt::CTRL | Qt::Key_V, {}, 0, 0, [](W& w) { w.editor_->paste(); }, R::Plain},
      {R::Popup, t::kMenuSelectAll, Qt::CTRL | Qt::Key_A, {}, 0, kSep,
       [](W& w) {
         w.editor_->setFocus();
         w.editor_->selectAll();
       },
       R::Plain},
  };
  // The static array lives as long as the program, so the returned span never dangles.
  return rows;
}

void TfrmMmlcplEditor::CreateActions() {
  namespace t = app_texts;
  const std::string_view menuTitles[] = {t::kMenuFile, t::kMenuEdit, t::kMenuSearch,
                                         t::kMenuPlay, t::kMenuTools, t::kMenuHelp};
  std::vector<QMenu*> menus;
  // The vector is indexed by row.Place, so these titles follow the places' values, with the
  // context menu pushed last.
  for (std::string_view title : menuTitles) menus.push_back(menuBar()->addMenu(pelorund::FromCp932(title)));
  popup_ = new QMenu(this);
  menus.push_back(popup_);

  QToolBar* bar = addToolBar(QStringLiteral("Main"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  bar->setFixedHeight(33);
  bar->setIconSize(QSize(18, 18));
  // The map orders the buttons by number, not by row; Redo (5) sits between Undo (4) and Cut (6),
  // though its row comes after Font.
  std::map<int, QAction*> toolBar;

  for (const TActionRow& row : ActionRows()) {
    QAction* action = nullptr;
    if (row.Id == TActionRow::PianoRoll) {
      // Reuses the piano roll's own toggle action, so its check mark follows whether the piano
      // roll is shown.
      action = pianoRoll_->toggleViewAction();
      action->setText(pelorund::FromCp932(row.Caption));
    } else {
      action = new QAction(pelorund::FromCp932(row.Caption), this);
      action->setShortcut(QKeySequence(row.Key));
      action->setCheckable((row.Flags & TActionRow::Checkable) != 0);
      action->setEnabled((row.Flags & TActionRow::Disabled) == 0);
      if (row.Icon) action->setIcon(MakeToolIcon(*row.Icon));
      if (row.Run != nullptr) connect(action, &QAction::triggered, this, [this, run = row.Run] { run(*this); });
    }
    if (row.Id >= TActionRow::ImportBend && row.Id <= TActionRow::ImportExact) {
      // The import ids must be consecutive, from ImportBend to ImportExact; each one's distance
      // from ImportBend is its slot in importMarks_.
      importMarks_[static_cast<size_t>(row.Id - TActionRow::ImportBend)] = action;
    }
    // Context menu entries show the same keys as the Edit menu. Limiting them to their widget
    // keeps one key from being claimed twice in the window.
    if (row.Place == TActionRow::Popup) action->setShortcutContext(Qt::WidgetShortcut);
    if (row.Place != TActionRow::ToolBarOnly) {
      QMenu* menu = menus[static_cast<size_t>(row.Place)];
      if ((row.Flags & TActionRow::SeparatorBefore) != 0) menu->addSeparator();
      menu->addAction(action);
    }
    // Rows with the same order would overwrite each other here, and only the last one would appear
    // on the tool bar.
    if (row.ToolBarOrder > 0) toolBar[row.ToolBarOrder] = action;
  }
  // The tool bar takes the menu's own actions where it runs the same command.
  for (const auto& [order, action] : toolBar) {
    // The separator before order 4, Undo, splits the file buttons from the editing buttons.
    if (order == 4) bar->addSeparator();  // the editing group
    bar->addAction(action);
  }
}
