// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MmlDocumentU.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "editing/DocumentTextU.h"
#include "app/EncodingChoiceU.h"
#include "common/FileUtils.h"
#include "common/Format.h"
#include "import/smf2mmlU.h"

namespace fs = std::filesystem;
using pelorund::FromCp932;

namespace {

// Converts a Qt file name to a filesystem path through QFile::encodeName. FromPath below reverses
// it, so a name can go from a dialog to std::filesystem and back.
fs::path ToPath(const QString& name) { return fs::path(QFile::encodeName(name).toStdString()); }

QString FromPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// Error boxes raised by the document use pelorund::AppTitle() as their caption, because the
// document has no window of its own.
void ShowError(const QString& text) { pelorund::UserPrompts().ShowError(pelorund::AppTitle(), text); }

}  // namespace

// The document is a QObject child of the editor, so Qt deletes it with the editor. The editor and
// dialog-parent pointers are only stored here.
TMmlDocument::TMmlDocument(QsciScintilla* editor, QWidget* dialogParent, fs::path dialogDir)
    : QObject(editor), editor_(editor), dialogParent_(dialogParent), dialogDir_(std::move(dialogDir)) {}

// Modified() is read from the editor on every call and never cached, so it follows undo and redo
// at once.
bool TMmlDocument::Modified() const { return editor_->isModified(); }

void TMmlDocument::SetName(const QString& fileName) {
  // Only the last path component is kept, so "/music/a.mml" becomes "a.mml". Save later resolves
  // that bare name in the working directory that EnterDirectoryOf set. UntitledName passes
  // unchanged, so Untitled() compares equal.
  name_ = fileName == UntitledName ? UntitledName : QFileInfo(fileName).fileName();
  emit NameChanged(name_);
}

void TMmlDocument::SetEncoding(pelorund::TTextEncoding encoding) {
  encoding_ = encoding;
  emit EncodingChanged(encoding);
}

void TMmlDocument::SetText(const QStringList& lines) {
  // Lines are joined by CR LF, with no break after the last one, so {"a","b"} becomes "a\r\nb".
  editor_->setText(lines.join(QStringLiteral("\r\n")));
  // Clearing the undo history stops undo from reaching back into the previous document.
  // setModified(false) then makes this text the unmodified state.
  editor_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  editor_->setModified(false);
  // The caret goes to the start before TextReplaced is emitted, so listeners see it there.
  editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0UL);
  emit TextReplaced();
}

void TMmlDocument::SetCp932Lines(const std::vector<std::string>& cp932Lines) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(cp932Lines.size()));
  // Each line is converted from code page 932 on its own.
  for (const std::string& line : cp932Lines) lines << FromCp932(line);
  SetText(lines);
}

void TMmlDocument::Load(const QString& fileName) {
  // A failed read throws before any member or signal changes, so the current document stays as it
  // was.
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(ToPath(fileName));
  if (!bytes) throw std::runtime_error(std::string(app_texts::kMsgCannotRead) + ToPath(fileName).string());
  // A name with a directory component moves the working directory and dialogDir_ there. A bare
  // name such as "song.mml" leaves both alone, since it already resolves in the current directory.
  if (QFileInfo(fileName).fileName() != fileName) EnterDirectoryOf(fileName);
  SetName(fileName);
  // Only a code page 932 file is converted line by line. Any other detected encoding is first
  // turned into UTF-8 as a whole and then split.
  const pelorund::TTextEncoding encoding = pelorund::DetectEncoding(*bytes);
  if (encoding == pelorund::TTextEncoding::Cp932) {
    SetCp932Lines(doc_text::DocumentLines(*bytes));
  } else {
    // A UTF-8 document may hold what code page 932 cannot; it is kept until a compile needs it.
    QStringList lines;
    for (const std::string& line : doc_text::DocumentLines(pelorund::DocumentToUtf8(*bytes, encoding)))
      lines << QString::fromStdString(line);
    SetText(lines);
  }
  // The encoding is set last; Save later writes the file back in the encoding it was read in.
  SetEncoding(encoding);
}

void TMmlDocument::New() {
  // Emits TextReplaced, then EncodingChanged, then NameChanged.
  SetCp932Lines(doc_text::NewTemplateLines());
  SetEncoding(pelorund::TTextEncoding::Cp932);
  SetName(UntitledName);
}

bool TMmlDocument::Open() {
  // False means the user cancelled, or chose to save and the save did not happen; nothing is
  // opened then.
  if (!ConfirmDiscard(FromCp932(app_texts::kCaptionOpen))) return false;
  const QString chosen = pelorund::UserPrompts().OpenFileName(
      dialogParent_, FromPath(dialogDir_), pelorund::DialogFilter(app_texts::kFilterOpen, "*.mml"));
  if (chosen.isEmpty()) return false;
  try {
    Load(chosen);  // enters the file's directory once it has been read
  } catch (const std::exception& error) {
    // The exception is shown and swallowed. Load throws before changing anything, so the open
    // document remains.
    ShowError(pelorund::ErrorText(error));
    return false;
  }
  return true;
}

bool TMmlDocument::Save() {
  // An untitled document goes through SaveAs, which names it and then calls Save again.
  if (Untitled()) return SaveAs();
  try {
    WriteFile(ToPath(name_));
  } catch (const std::exception& error) {
    ShowError(pelorund::ErrorText(error));
    return false;  // nothing was written, so the document still needs saving
  }
  // The modified flag is cleared only after the write succeeded.
  editor_->setModified(false);
  return true;
}

bool TMmlDocument::SaveAs() {
  // The chooser is given the current encoding along with the dialog directory.
  const std::optional<encoding_choice::TSaveChoice> choice =
      encoding_choice::EncodingChooser().SaveFileName(dialogParent_, FromPath(dialogDir_), encoding_);
  if (!choice) return false;
  // The directory, name and encoding change before the write. If Save then fails, the document
  // keeps the new name and encoding.
  EnterDirectoryOf(choice->FileName);
  SetName(choice->FileName);
  SetEncoding(choice->Encoding);
  return Save();
}

bool TMmlDocument::Import(const TImportOptions& options, const fs::path& controlsIni) {
  if (!ConfirmDiscard(FromCp932(app_texts::kCaptionOpen))) return false;
  const QString chosen = pelorund::UserPrompts().OpenFileName(
      dialogParent_, FromPath(dialogDir_), pelorund::DialogFilter(app_texts::kFilterImport, "*.mid"));
  if (chosen.isEmpty()) return false;
  try {
    smf2mmlU::TSmf2Mml converter(controlsIni);
    converter.WriteBend = options.WriteBend;
    converter.MixVolume = options.MixVolume;
    converter.DirectVelocity = options.DirectVelocity;
    converter.ReverseOctave = options.ReverseOctave;
    converter.Exact = options.Exact;
    // The text is replaced only after the conversion succeeds, so a failing import leaves the
    // current document.
    converter.Import(ToPath(chosen));
    SetCp932Lines(doc_text::DocumentLines(smf2mmlU::MakeMml(converter)));
    SetEncoding(pelorund::TTextEncoding::Cp932);
    SetName(UntitledName);
    EnterDirectoryOf(chosen);  // only now: a named document is resolved in the working directory
  } catch (const std::exception& error) {
    ShowError(pelorund::ErrorText(error));
    return false;
  }
  editor_->setFocus();
  return true;
}

QString TMmlDocument::AskSaveText(std::string_view question) const {
  // Example: the name "a.mml" gives "\"a.mml\"" followed by the question, CR LF and kAskSave.
  return QLatin1Char('"') + name_ + QLatin1Char('"') + FromCp932(question) + QStringLiteral("\r\n") +
         FromCp932(app_texts::kAskSave);
}

bool TMmlDocument::Confirm(std::string_view question, const QString& caption) {
  if (!Modified()) return true;
  const QString text = AskSaveText(question);
  // With an empty caption, the overload without a caption is called.
  switch (caption.isEmpty() ? pelorund::AskYesNoCancel(text) : pelorund::AskYesNoCancel(text, caption)) {
    case QMessageBox::Cancel:
      return false;
    case QMessageBox::Yes:
      // Yes returns whether the save happened, so a failed or cancelled Save As keeps the document
      // from being replaced.
      return Save();
    default:
      // No, and any other answer, lets the modified text be discarded.
      return true;
  }
}

bool TMmlDocument::ConfirmDiscard(const QString& caption) { return Confirm(app_texts::kAskModified, caption); }

bool TMmlDocument::ConfirmClose() {
  return Confirm(app_texts::kAskModifiedClose, FromCp932(app_texts::kCaptionClose));
}

std::vector<std::string> TMmlDocument::Lines() const {
  std::vector<std::string> lines;
  int row = 0;
  for (const std::string& utf8 : doc_text::EditorLines(ToUtf8(editor_->text()))) {
    ++row;
    const QString line = QString::fromStdString(utf8);
    int badIndex = 0;
    // On failure, ToCp932 returns nothing and sets badIndex to the UTF-16 index of the first
    // character it cannot encode.
    std::optional<std::string> cp932 = pelorund::ToCp932(line, &badIndex);
    if (!cp932) {
      // The column counts code points, not UTF-16 units. After "a😀" (3 units), badIndex 3 gives
      // left(3).toUcs4().size() = 2, so column 3.
      const int column = static_cast<int>(line.left(badIndex).toUcs4().size()) + 1;
      throw std::runtime_error(pelorund::Format(std::string(app_texts::kMsgUnencodable).c_str(), row, column));
    }
    // Conversion stops at the first bad line, so nothing partial is returned or written.
    lines.push_back(std::move(*cp932));
  }
  return lines;
}

void TMmlDocument::WriteCp932(const fs::path& fileName) const {
  pelorund::WriteFileAtomic(fileName, doc_text::JoinLines(Lines()));
}

void TMmlDocument::WriteFile(const fs::path& fileName) const {
  // The code page 932 path re-encodes each line and throws on unencodable characters.
  if (encoding_ == pelorund::TTextEncoding::Cp932) return WriteCp932(fileName);
  // The editor text is split and rejoined through EditorLines and JoinLines before it is encoded.
  const std::string utf8 = doc_text::JoinLines(doc_text::EditorLines(ToUtf8(editor_->text())));
  // When Utf8ToDocument yields nothing, the UTF-8 text itself is written.
  pelorund::WriteFileAtomic(fileName, pelorund::Utf8ToDocument(utf8, encoding_).value_or(utf8));
}

void TMmlDocument::EnterDirectoryOf(const QString& fileName) {
  const QString directory = QFileInfo(fileName).absolutePath();
  // This sets the process-wide working directory. Every relative path in the program then resolves
  // here, including the bare name_ used by Save and the compile output.
  QDir::setCurrent(directory);
  dialogDir_ = ToPath(directory);
}
