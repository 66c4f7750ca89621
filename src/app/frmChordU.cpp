// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmChordU.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/AppTexts.h"
#include "app/AppUtilsQt.h"
#include "app/EditorTextU.h"
#include "editing/InputTextU.h"

using pelorund::FromCp932;

// Centred on the owner; `ini_` is opened once here, so the category list is fixed for the window's
// life, while each category's entries are read again whenever it is chosen.
TfrmChord::TfrmChord(QWidget* owner, QsciScintilla* editor, const std::filesystem::path& progressionIni)
    : TToolWindow(owner, TCentre::Owner), ini_(progressionIni), editor_(editor) {
  setWindowTitle(FromCp932(app_texts::kMenuProgression));
  cmbType = new QComboBox(this);
  cmbChord = new QComboBox(this);
  cmbChord->setFixedWidth(450);
  Comment = new QLabel(this);
  // Plain text, so a comment read from the file is shown as typed and not taken as rich text.
  Comment->setTextFormat(Qt::PlainText);
  // The twelve roots go up in semitones from C, four to a row; `ItemIndex()` is passed unchanged
  // to `FillTemplate` as the root, so C is 0 and B is 11.
  RootKey = new TRadioGroup(
      FromCp932(app_texts::kChordRootGroup),
      {QStringLiteral("C"), QStringLiteral("C# / Db"), QStringLiteral("D"), QStringLiteral("D# / Eb"),
       QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("F# / Gb"), QStringLiteral("G"),
       QStringLiteral("G# / Ab"), QStringLiteral("A"), QStringLiteral("A# / Bb"), QStringLiteral("B")},
      4, this);
  // The mark's index (0 to 2) goes to `FillTemplate` beside the root.
  cmbFlag = new TRadioGroup(FromCp932(app_texts::kChordMarkGroup),
                            {QStringLiteral("+"), QStringLiteral("#"), QStringLiteral("-")}, 3, this);
  btnOK = new QPushButton(FromCp932(app_texts::kWrite), this);
  btnCancel = new QPushButton(FromCp932(app_texts::kCancel), this);
  // No button takes Enter as the default, so Enter in a combo box does not write or close.
  for (QPushButton* button : {btnOK, btnCancel}) button->setAutoDefault(false);

  connect(cmbType, &QComboBox::currentIndexChanged, this, &TfrmChord::cmbTypeChange);
  connect(btnOK, &QPushButton::clicked, this, &TfrmChord::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);

  auto* comment = new QHBoxLayout;
  comment->addWidget(new QLabel(FromCp932(app_texts::kChordComment), this));
  comment->addWidget(Comment, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(RootKey, 1);
  bottom->addWidget(cmbFlag, 0, Qt::AlignBottom);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cmbType, 0, Qt::AlignLeft);
  layout->addWidget(cmbChord, 0, Qt::AlignLeft);
  layout->addLayout(comment);
  layout->addLayout(bottom);
  resize(519, 204);

  // FormCreate: the categories in file order, the first one chosen.
  {
    // With signals blocked, each `addItem` does not run `cmbTypeChange`; `sections_` grows in step
    // with `cmbType`, so combo index i names section i.
    const QSignalBlocker blocker(cmbType);
    for (const std::string& section : ini_.SectionNames()) {
      sections_.push_back(section);
      cmbType->addItem(FromCp932(section));
    }
    if (cmbType->count() > 0) cmbType->setCurrentIndex(0);
  }
  cmbType->setMinimumContentsLength(20);
  // Called by hand because the blocker kept the signal back; with no sections it runs with index
  // -1.
  cmbTypeChange();
}

// Fills `cmbChord` and `templates_` side by side from the chosen section, so chord index i always
// has template i; the comment label follows the section.
void TfrmChord::cmbTypeChange() {
  const int chosen = cmbType->currentIndex();
  // An empty combo gives index -1, and an empty section name is read instead of indexing
  // `sections_`.
  const std::string section = chosen >= 0 ? sections_[static_cast<size_t>(chosen)] : std::string();
  const input_text::TProgressionCategory category = input_text::ReadProgressionCategory(ini_, section);
  Comment->setText(FromCp932(category.Comment));
  cmbChord->clear();
  // Cleared together with the combo so that the two lists cannot drift out of step.
  templates_.clear();
  for (const input_text::TProgression& entry : category.Entries) {
    cmbChord->addItem(FromCp932(entry.Name));
    templates_.push_back(entry.Template);
  }
  if (cmbChord->count() > 0) cmbChord->setCurrentIndex(0);
}

// Fills the chosen template with the root and mark indexes, separates it, and inserts it; unlike
// the control window, the window stays open for the next chord.
void TfrmChord::btnOKClick() {
  const int chosen = cmbChord->currentIndex();
  // Index -1 (empty list) or one past `templates_` writes nothing.
  if (chosen < 0 || static_cast<size_t>(chosen) >= templates_.size()) return;
  const std::string text = input_text::Separated(input_text::FillTemplate(
      templates_[static_cast<size_t>(chosen)], RootKey->ItemIndex(), cmbFlag->ItemIndex()));
  // An empty template ("登録なし") writes nothing, so it does not delete a selection either.
  if (!text.empty()) editor_text::InsertAtCaret(*editor_, FromCp932(text));
  // Focus goes back to the editor even when nothing was written.
  editor_text::FocusEditor(*editor_);
}
