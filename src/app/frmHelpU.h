// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <filesystem>

class QPushButton;
class QTextBrowser;

/// The help window: the language manual (Markdown) shown inside the program.
class TfrmHelp : public QDialog {
  Q_OBJECT
 public:
  /// Hidden until shown; Esc and "閉じる" close it.
  explicit TfrmHelp(QWidget* owner);

  /// Shows the manual file; a missing file shows a line saying so.
  void LoadManual(const std::filesystem::path& fileName);
  /// Shows `manual`; the language button switches to `english` and back (hidden when there is
  /// no other manual).
  void LoadManuals(const std::filesystem::path& manual, const std::filesystem::path& english);

  /// Scrolls to the heading whose link name (as Markdown sites make them) is `anchor`; false
  /// when there is none.
  bool ShowHeading(const QString& anchor);

  QTextBrowser* Browser;
  QPushButton* btnOK;
  QPushButton* btnLanguage;

 private:
  void LinkClicked(const QUrl& link);
  void SwitchLanguage();
  std::filesystem::path manualDir_;
  std::filesystem::path manual_;
  std::filesystem::path english_;
  bool showingEnglish_ = false;
};
