// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppUtilsQt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

#include "common/DocumentEncoding.h"
#include "common/TextCodec.h"

namespace pelorund {

namespace {

// Stays empty until SetAppTitle is called; it is the caption that ShowMessage, AskYesNo and the
// one-argument AskYesNoCancel take through AppTitle().
QString gAppTitle;
TUserPrompts gQtPrompts;
// Not owned; while it is nullptr, UserPrompts() hands out gQtPrompts, the plain Qt dialogs.
TUserPrompts* gPrompts = nullptr;

}  // namespace

bool InstallQtTranslations() {
  // Parented to the application instance, so the application frees it once it is installed; on a
  // failed load it is deleted here because nothing else holds it.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

QString FromCp932(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

std::optional<std::string> ToCp932(const QString& text, int* badIndex) {
  const QByteArray utf8 = text.toUtf8();
  size_t badOffset = 0;
  // Utf8ToCp932 reports its failure as a byte offset into the UTF-8 text, not as a QString index.
  std::optional<std::string> cp932 = Utf8ToCp932(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                                                 &badOffset);
  if (!cp932 && badIndex != nullptr) {
    *badIndex = static_cast<int>(QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(badOffset)).size());
  }
  return cp932;
}

QString FromUtf8OrCp932(std::string_view text) {
  // Text that is valid UTF-8 is read as UTF-8 first; only bytes that fail that test go through
  // code page 932.
  return pelorund::IsValidUtf8(text) ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) : FromCp932(text);
}

QString ErrorText(const std::exception& error) { return FromUtf8OrCp932(error.what()); }

void SetAppTitle(const QString& title) { gAppTitle = title; }

QString AppTitle() { return gAppTitle; }

QMessageBox::StandardButton TUserPrompts::Ask(const QString& caption, const QString& text,
                                              QMessageBox::StandardButtons buttons) {
  QString shown = text;
  // The core's texts use CR LF line ends; turning them into LF keeps the box from showing each
  // break doubled. ShowError passes its text on unchanged.
  QMessageBox box(QMessageBox::Question, caption, shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), buttons);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TUserPrompts::ShowError(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.exec();
}

void TUserPrompts::ShowMessage(const QString& caption, const QString& text) {
  QString shown = text;
  QMessageBox box(QMessageBox::NoIcon, caption, shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  QMessageBox::Ok);
  box.exec();
}

QString TUserPrompts::OpenFileName(QWidget* parent, const QString& directory, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
}

QString TUserPrompts::SaveFileName(QWidget* parent, const QString& directory, const QString& filter,
                                   const QString& defaultSuffix) {
  QFileDialog dialog(parent, QString(), directory, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  // A cancelled dialog and an accepted one with no file selected both return an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

std::optional<QFont> TUserPrompts::ChooseFont(QWidget* parent, const QFont& initial) {
  const std::unique_ptr<QFontDialog> dialog = FontDialogFor(parent, initial);
  // The selection comes back only on Accepted; any other ending counts as a cancel.
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return dialog->selectedFont();
}

std::unique_ptr<QFontDialog> FontDialogFor(QWidget* parent, const QFont& initial) {
  QFont font = initial;
  // QFontInfo gives the family actually resolved for the font, which can differ from the family
  // that was asked for, so the styles are looked up under that name.
  const QString family = QFontInfo(initial).family();
  // The dialog finds a style by its name only ("Normal" is in few families' lists) and falls back
  // to the family's first, which may be an oblique one: name the style the font has.
  for (const QString& style : QFontDatabase::styles(family)) {
    // QFontDatabase::italic() says false for an "Oblique" style; the font it makes knows better.
    const QFont candidate = QFontDatabase::font(family, style, initial.pointSize());
    // The first style whose font matches both italic and weight wins; when none matches, the font
    // is passed on without a style name.
    if (candidate.italic() == initial.italic() && candidate.weight() == initial.weight()) {
      font.setStyleName(style);
      break;
    }
  }
  auto dialog = std::make_unique<QFontDialog>(parent);
  // A family the filter leaves out would be swapped for the first fixed-pitch one.
  if (QFontDatabase::isFixedPitch(family)) dialog->setOption(QFontDialog::MonospacedFonts);
  dialog->setCurrentFont(font);
  return dialog;
}

void TUserPrompts::OpenTarget(const QString& target) {
  // A relative path is resolved against the current directory and treated as a local file; a web
  // address stays a URL. Whether openUrl succeeds is ignored.
  QDesktopServices::openUrl(QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile));
}

void SetUserPrompts(TUserPrompts* prompts) { gPrompts = prompts; }

// Falls back to gQtPrompts whenever nothing is installed, so there is always an object to call.
TUserPrompts& UserPrompts() { return gPrompts != nullptr ? *gPrompts : gQtPrompts; }

void ShellOpen(const QString& target) { UserPrompts().OpenTarget(target); }

void ShowMessage(const QString& text) { UserPrompts().ShowMessage(AppTitle(), text); }

bool AskYesNo(const QString& text) {
  return UserPrompts().Ask(AppTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton AskYesNoCancel(const QString& text) { return AskYesNoCancel(text, AppTitle()); }

QMessageBox::StandardButton AskYesNoCancel(const QString& text, const QString& caption) {
  return UserPrompts().Ask(caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

QString DialogFilter(std::string_view cp932Text, const char* pattern) {
  // Qt reads the patterns from the last parentheses; the text itself stays as it is.
  const QString text = FromCp932(cp932Text);
  // With text "MIDI files" and pattern "*.mid" the result is "MIDI files (*.mid)"; a text that
  // already ends with "(*.mid)" is returned as it is.
  const QString patterns = QLatin1Char('(') + QString::fromLatin1(pattern) + QLatin1Char(')');
  return text.endsWith(patterns) ? text : text + QLatin1Char(' ') + patterns;
}

}  // namespace pelorund

