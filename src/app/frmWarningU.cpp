// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmWarningU.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "editing/DocumentTextU.h"
#include "common/FileUtils.h"

// The dialog is non-modal, so the editor stays usable while the log is open.
TfrmWarning::TfrmWarning(QWidget* owner) : QDialog(owner) {
  setWindowTitle(pelorund::FromCp932(app_texts::kWarningCaption));
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);  // the caret stays in the editor
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  // Log lines keep their own breaks; long lines scroll sideways instead of wrapping.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnOK = new QPushButton(pelorund::FromCp932(app_texts::kClose), this);
  connect(btnOK, &QPushButton::clicked, this, &TfrmWarning::btnOKClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);
  resize(410, 223);
}

// Memo1 is cleared before the read, so a file that cannot be read leaves the window empty rather
// than showing the previous log. Each line is converted from code page 932 on its own, and the
// lines are joined with '\n'.
void TfrmWarning::LoadLog(const std::filesystem::path& fileName) {
  Memo1->clear();
  const std::optional<std::string> bytes = pelorund::ReadFileBytes(fileName);
  if (!bytes) return;
  QStringList lines;
  for (const std::string& line : doc_text::SplitLines(*bytes)) lines << pelorund::FromCp932(line);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfrmWarning::ShowBeside(QWidget& owner) {
  const bool wasVisible = isVisible();
  show();  // the frame's size is known once shown
  if (wasVisible) return;  // where the user left it
  const QRect main = owner.frameGeometry();
  const QRect screen = owner.screen()->availableGeometry();
  const QSize size = frameGeometry().size();
  // Candidates are tried in this order: right, below, left, above. Each one puts the dialog flush
  // against an edge of the owner's frame. For example, an owner frame spanning x 100..899 and y
  // 50..649 gives the right-hand candidate (900, 50).
  const QPoint places[] = {
      {main.right() + 1, main.top()},
      {main.left(), main.bottom() + 1},
      {main.left() - size.width(), main.top()},
      {main.left(), main.top() - size.height()},
  };
  // With no room around the owner, the screen's lower right corner covers the least text.
  QPoint place = screen.bottomRight() - QPoint(size.width() - 1, size.height() - 1);
  // The first candidate whose whole rectangle fits in the available screen area wins. The fallback
  // subtracts size minus one because QRect's right and bottom are inclusive. On a 1920×1040 area
  // with a 410×250 frame, it lands at (1510, 790).
  for (const QPoint& candidate : places) {
    if (screen.contains(QRect(candidate, size))) {
      place = candidate;
      break;
    }
  }
  move(place);
}

// close() hides the dialog but does not delete it, since WA_DeleteOnClose is not set. A later
// ShowBeside call therefore finds it hidden and places it again.
void TfrmWarning::btnOKClick() { close(); }
