// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmHelpU.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "common/FileUtils.h"

// A non-modal dialog; the browser's links are routed to `LinkClicked` instead of being followed by
// the browser.
TfrmHelp::TfrmHelp(QWidget* owner) : QDialog(owner) {
  setWindowTitle(pelorund::FromCp932(app_texts::kHelpCaption));
  setModal(false);
  Browser = new QTextBrowser(this);
  // With link opening off, a click only emits `anchorClicked`, so the browser never replaces the
  // manual with the linked file.
  Browser->setOpenLinks(false);
  connect(Browser, &QTextBrowser::anchorClicked, this, &TfrmHelp::LinkClicked);
  btnOK = new QPushButton(pelorund::FromCp932(app_texts::kClose), this);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::close);

  btnLanguage = new QPushButton(this);
  // Stays hidden until `LoadManuals` finds a second manual.
  btnLanguage->hide();
  connect(btnLanguage, &QPushButton::clicked, this, &TfrmHelp::SwitchLanguage);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLanguage);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addLayout(buttons);
  resize(720, 560);
}

namespace {

// The link name of a heading: lower case, blanks as "-", other signs dropped.
QString HeadingAnchor(const QString& heading) {
  QString anchor;
  // For example, "  Note Length! " trims and lowers to "note length!", then gives "note-length".
  for (const QChar c : heading.trimmed().toLower()) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
      anchor += c;
    } else if (c == QLatin1Char(' ')) {
      anchor += QLatin1Char('-');
    }
  }
  return anchor;
}

}  // namespace

// Walks every block and compares only heading blocks, so body text that spells the anchor is
// ignored; with two equal headings the first wins.
bool TfrmHelp::ShowHeading(const QString& anchor) {
  for (QTextBlock block = Browser->document()->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() > 0 && HeadingAnchor(block.text()) == anchor) {
      // Jumping to the end first scrolls to the bottom, so the jump back only scrolls up until the
      // heading shows, which leaves it at the top.
      QTextCursor cursor(block);
      Browser->setTextCursor(cursor);
      // Put the heading at the top rather than just into view.
      Browser->moveCursor(QTextCursor::End);
      Browser->setTextCursor(cursor);
      return true;
    }
  }
  return false;
}

// A bare "#part" link scrolls inside the manual; another relative link is resolved against the
// manual's folder, so "img/a.png" next to "doc/manual.md" opens "doc/img/a.png"; an absolute link
// opens as it is.
void TfrmHelp::LinkClicked(const QUrl& link) {
  if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
    ShowHeading(link.fragment());
  } else if (link.isRelative()) {
    pelorund::ShellOpen(QString::fromStdString((manualDir_ / link.path().toStdString()).lexically_normal().string()));
  } else {
    pelorund::ShellOpen(link.toString());
  }
}

void TfrmHelp::LoadManual(const std::filesystem::path& fileName) {
  // Set before reading, so even a failed load leaves links resolving against the requested file's
  // folder.
  manualDir_ = fileName.parent_path();
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(fileName);
  if (!bytes) {
    Browser->setPlainText(pelorund::FromCp932(app_texts::kMsgNoManual));
    return;
  }
  // The bytes are taken as UTF-8 or code page 932 and rendered as Markdown.
  Browser->setMarkdown(pelorund::FromUtf8OrCp932(*bytes));
}

void TfrmHelp::LoadManuals(const std::filesystem::path& manual, const std::filesystem::path& english) {
  manual_ = manual;
  english_ = english;
  // `SwitchLanguage` flips the flag first, so starting from true makes it load `manual` and leave
  // the flag false.
  showingEnglish_ = true;  // SwitchLanguage turns to the first manual
  SwitchLanguage();
  // Hidden when there is no English path or it names the same file as `manual`.
  btnLanguage->setVisible(!english.empty() && english != manual);
}

// The button's text always names the manual that is not shown.
void TfrmHelp::SwitchLanguage() {
  showingEnglish_ = !showingEnglish_;
  LoadManual(showingEnglish_ ? english_ : manual_);
  btnLanguage->setText(showingEnglish_ ? pelorund::FromCp932(app_texts::kManualJapanese) : QStringLiteral("English"));
}
