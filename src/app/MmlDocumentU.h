// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/DocumentEncoding.h"

class QWidget;
class QsciScintilla;

/// How an imported Standard MIDI File is written as MML (the five option marks of the File menu).
struct TImportOptions {
  bool WriteBend = false;
  bool MixVolume = false;
  bool DirectVelocity = false;
  bool ReverseOctave = false;
  bool Exact = false;  // every event back from the compiled text; the four above then change nothing
};

/// The document shown in an editor: its name, encoding and file, and the question before it is
/// replaced. "Modified" is the editor's own undo state, so undoing back to the saved text is
/// unmodified everywhere at once.
class TMmlDocument : public QObject {
  Q_OBJECT
 public:
  /// `dialogParent` owns the file dialogs; they start in `dialogDir`.
  TMmlDocument(QsciScintilla* editor, QWidget* dialogParent, std::filesystem::path dialogDir);

  static inline const QString UntitledName = QStringLiteral("untitled.mml");

  /// The bare file name, or UntitledName.
  [[nodiscard]] const QString& Name() const { return name_; }
  [[nodiscard]] bool Untitled() const { return name_ == UntitledName; }
  [[nodiscard]] bool Modified() const;
  [[nodiscard]] pelorund::TTextEncoding Encoding() const { return encoding_; }
  /// Where the file dialogs start: the directory of the file chosen last.
  [[nodiscard]] const std::filesystem::path& DialogDir() const { return dialogDir_; }

  /// Reads the file in its own encoding and names the document after it; a name with a directory
  /// makes that directory the working directory. Throws std::runtime_error when the file cannot
  /// be read (the document then stays as it was).
  void Load(const QString& fileName);
  /// The 124-line template, untitled, code page 932.
  void New();
  /// Asks about a modified document, then the open dialog; false when nothing was opened.
  bool Open();
  /// Saves (Save as for an untitled document); false when nothing was written.
  bool Save();
  /// Asks for a file name and an encoding, then saves under it; false when nothing was written.
  bool SaveAs();
  /// Asks about a modified document, then turns a chosen Standard MIDI File into a new untitled
  /// document; false when nothing was imported.
  bool Import(const TImportOptions& options, const std::filesystem::path& controlsIni);

  /// Whether the document may be replaced: asks about a modified one (Yes saves; false when the
  /// user cancels or the save did not happen). An empty caption is the window's title.
  [[nodiscard]] bool ConfirmDiscard(const QString& caption = {});
  /// The same with the question put when the program closes.
  [[nodiscard]] bool ConfirmClose();

  /// The editor's lines as code page 932 (none for an empty text). Throws std::runtime_error
  /// naming the row and column of a character without a code page 932 form.
  [[nodiscard]] std::vector<std::string> Lines() const;
  /// Writes Lines() joined by CR LF; throws like Lines() and when the file cannot be written.
  void WriteCp932(const std::filesystem::path& fileName) const;

 signals:
  /// The document's name has changed (a bare file name or UntitledName).
  void NameChanged(const QString& name);
  void EncodingChanged(pelorund::TTextEncoding encoding);
  /// The whole text was replaced; the caret stands at the start.
  void TextReplaced();

 private:
  void SetName(const QString& fileName);
  void SetEncoding(pelorund::TTextEncoding encoding);
  void SetText(const QStringList& lines);
  void SetCp932Lines(const std::vector<std::string>& cp932Lines);
  void EnterDirectoryOf(const QString& fileName);
  void WriteFile(const std::filesystem::path& fileName) const;
  [[nodiscard]] bool Confirm(std::string_view question, const QString& caption);
  [[nodiscard]] QString AskSaveText(std::string_view question) const;

  QsciScintilla* editor_;
  QWidget* dialogParent_;
  std::filesystem::path dialogDir_;
  QString name_ = UntitledName;
  pelorund::TTextEncoding encoding_ = pelorund::TTextEncoding::Cp932;
};
