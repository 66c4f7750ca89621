// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>

#include "ToolWindowTestSupport.h"
#include "app/frmChord2U.h"

namespace app_test {
namespace {

// Fixture that owns the chord window, so the window can be destroyed in TearDown before the base
// fixture's own teardown runs.
class Chord2Test : public EditorTest {
 protected:
  /// The main window with an empty editor and a chord window on `ini` (nothing: no file).
  TfrmChord2& Open(const std::optional<std::string>& ini) {
    TfrmMmlcplEditor& w = Start();
    w.Editor()->setText(QString());
    editor_ = w.Editor();
    const fs::path file = Root / "app" / "chord.ini";
    // Passing nullopt writes no file, which tests the path where the ini is missing.
    if (ini) pelorund::WriteFileAtomic(file, *ini);
    // The window gets the main window, the editor to write into and the ini path; Open then fills
    // the grid from that file.
    chord_ = std::make_unique<TfrmChord2>(&w, w.Editor(), file);
    chord_->Open();
    return *chord_;
  }
  /// Columns 1 to 12 of a row: "x" for "●", "o" for "○", "." for an empty cell.
  [[nodiscard]] std::string Marks(const TfrmChord2& c, int row) const {
    std::string marks;
    for (int column = 1; column <= 12; ++column) {
      // Column 0 holds the chord name, and columns 1 to 12 hold one mark per semitone from the
      // root.
      const QString cell = c.Grid->Cell(column, row);
      // Any other cell text becomes '?', so an unexpected mark makes the string comparison fail.
      marks += cell == Q("●") ? 'x' : cell == Q("○") ? 'o' : cell.isEmpty() ? '.' : '?';
    }
    return marks;
  }
  void TearDown() override {
    // The chord window is destroyed first, before the base fixture tears down.
    chord_.reset();
    EditorTest::TearDown();
  }

  QsciScintilla* editor_ = nullptr;
  std::unique_ptr<TfrmChord2> chord_;
};

// Values are semitones above the root. Interval n lands in column n % 12 + 1, and intervals of 12
// or more show as "○". For example, 14 in "9" marks column 3. Spaces around "=" and "," are
// ignored, an empty value gives an empty row, and sections other than [Chord] are not read.
constexpr const char* kIni =
    "[Chord]\r\nM7=0,4,7,11\r\n9=0,4,7,10,14\r\nx=0,12\r\nm7 = 0, 3, 7, 10\r\nnothing=\r\n"
    "[other]\r\nM=0,4,7\r\n";

TEST_F(Chord2Test, MarksEveryChordByInterval) {
  TfrmChord2& c = Open(kIni);
  EXPECT_EQ(c.windowTitle(), Q("コード入力"));
  // There are two header rows plus one row for each of the five chord keys, the empty "nothing"
  // included.
  ASSERT_EQ(c.Grid->RowCount(), 2 + 5);
  struct {
    int row;
    const char* name;
    const char* marks;
  } rows[] = {
      {2, "M7", "x...x..x...x"}, {3, "9", "x.o.x..x..x."},       {4, "x", "x..........."},
      {5, "m7", "x..x...x..x."}, {6, "nothing", "............"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(c.Grid->Cell(0, r.row), Q(r.name));
    EXPECT_EQ(Marks(c, r.row), r.marks);
  }
  // After Open, the first chord row, just below the headers, is selected.
  EXPECT_EQ(c.Grid->Row(), 2);
}

// Every chord row can be seen below the two header rows: none lies under them, scrolled or not.
TEST_F(Chord2Test, EveryChordRowShowsBelowTheHeaderRows) {
  TfrmChord2& c = Open(kIni);
  TChordGrid& grid = *c.Grid;
  QApplication::processEvents();
  // The header rows are drawn by a separate QTableView child laid over the grid.
  const auto* header = grid.findChild<QTableView*>();
  ASSERT_NE(header, nullptr);
  ASSERT_TRUE(header->isVisible());
  const int headerBottom = header->geometry().bottom();
  for (int row = 2; row < grid.RowCount(); ++row) {
    SCOPED_TRACE(row);
    grid.SetRow(row);
    QApplication::processEvents();
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    ASSERT_TRUE(cell.isValid());
    EXPECT_TRUE(grid.viewport()->rect().contains(cell));
    // The cell's top-left corner is mapped from viewport to grid coordinates so it can be compared
    // with the header's bottom edge.
    EXPECT_GT(grid.viewport()->mapTo(&grid, cell.topLeft()).y(), headerBottom);
    EXPECT_EQ(grid.Row(), row);
  }
}

TEST_F(Chord2Test, HeaderRowsFollowTheRoot) {
  TfrmChord2& c = Open(kIni);
  // Row 0 names the intervals and row 1 the note names; the corner cell stays empty.
  EXPECT_EQ(c.Grid->Cell(0, 0), QString());
  EXPECT_EQ(c.Grid->Cell(1, 0), Q("P1"));
  EXPECT_EQ(c.Grid->Cell(1, 1), Q("C"));
  EXPECT_EQ(c.Grid->Cell(12, 0), Q("M7"));
  EXPECT_EQ(c.Grid->Cell(12, 1), Q("B"));
  EXPECT_EQ(c.RootKey->Button(2)->text(), Q("D"));
  // Picking root D moves only the note names: column 5 (a major third) becomes F#/Gb.
  c.RootKey->Button(2)->click();
  EXPECT_EQ(c.Grid->Cell(1, 0), Q("P1"));  // intervals count from the chosen root
  EXPECT_EQ(c.Grid->Cell(1, 1), Q("D"));
  EXPECT_EQ(c.Grid->Cell(5, 0), Q("M3"));
  EXPECT_EQ(c.Grid->Cell(5, 1), Q("F#/Gb"));
  EXPECT_EQ(c.Grid->Cell(12, 0), Q("M7"));
  EXPECT_EQ(c.Grid->Cell(12, 1), Q("C#/Db"));
  EXPECT_EQ(Marks(c, 2), "x...x..x...x");  // the chord rows stay as they are
}

TEST_F(Chord2Test, WritesTheChordOnTheRootAndStaysOpen) {
  TfrmChord2& c = Open(kIni);
  c.RootKey->Button(3)->click();  // D#/Eb
  c.cmbFlag->Button(2)->click();  // -
  c.Grid->SetRow(5);              // m7
  c.btnOK->click();
  // The root with flag "-" is written as the note name, then the chord name in parentheses, then a
  // blank. For example, root D#/Eb gives "E-(m7) ".
  EXPECT_EQ(editor_->text(), Q("E-(m7) "));
  EXPECT_TRUE(c.isVisible());

  // Several chords one after another; a double click writes too.
  c.cmbFlag->Button(1)->click();  // #
  c.Grid->SetRow(2);
  // A double click on a chord row writes it just as OK does, without closing the window.
  emit c.Grid->doubleClicked(c.Grid->model()->index(2, 0));
  EXPECT_EQ(editor_->text(), Q("E-(m7) D#(M7) "));
  // The caret stands right after the second chord, at character 14.
  EXPECT_EQ(SelectionChars(*editor_), std::make_pair(14, 14));
}

TEST_F(Chord2Test, AMissingFileShowsOnlyTheHeaderRows) {
  TfrmChord2& c = Open(std::nullopt);
  EXPECT_EQ(c.Grid->RowCount(), 2);
  // With no chord rows, nothing is selected (row -1) and OK writes nothing.
  EXPECT_EQ(c.Grid->Row(), -1);
  c.btnOKClick();
  EXPECT_EQ(editor_->text(), QString());
}

TEST_F(Chord2Test, TheMenuShowsTheShippedChords) {
  TfrmMmlcplEditor& w = Start();
  QAction* entry = MenuEntry(w, Q("ツール(&T)"), Q("コード入力"));
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  ASSERT_TRUE(Child<TfrmChord2>(w)->isVisible());
  // The shipped chord file gives more than 20 rows, and its first chord is "M".
  EXPECT_GT(Child<TfrmChord2>(w)->Grid->RowCount(), 20);
  EXPECT_EQ(Child<TfrmChord2>(w)->Grid->Cell(0, 2), Q("M"));
}

}  // namespace
}  // namespace app_test
