// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MmlDocumentU.h"

#include <Qsci/qsciscintilla.h>

#include <QSignalSpy>
#include <stdexcept>

#include "AppTestSupport.h"

namespace app_test {
namespace {

// The document on a bare editor control: no main window is needed.
class DocumentTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor_ = std::make_unique<QsciScintilla>();
    editor_->setUtf8(true);
    Doc = new TMmlDocument(editor_.get(), nullptr, Root / "work");
  }
  void TearDown() override {
    editor_.reset();
    EditorTest::TearDown();
  }

  QsciScintilla& Editor() { return *editor_; }
  TMmlDocument* Doc = nullptr;  // owned by the editor

 private:
  std::unique_ptr<QsciScintilla> editor_;
};

TEST_F(DocumentTest, ModifiedIsTheEditorsUndoState) {
  WriteFile("song.mml", "c d e\r\n");
  Doc->Load(Q("song.mml"));
  EXPECT_FALSE(Doc->Modified());
  Editor().insert(Q("r "));
  EXPECT_TRUE(Doc->Modified());
  Editor().undo();
  EXPECT_FALSE(Doc->Modified());
  // Back at the saved text there is nothing to ask about.
  EXPECT_TRUE(Doc->ConfirmDiscard());
  EXPECT_TRUE(Prompts.Questions.empty());
}

TEST_F(DocumentTest, LoadNamesTheDocumentAndKeepsItsEncoding) {
  WriteFile("utf.mml", "\xEF\xBB\xBF" "c \xE6\x98\xA5\r\n");  // BOM, "c 春"
  QSignalSpy names(Doc, &TMmlDocument::NameChanged);
  Doc->Load(Q("utf.mml"));
  EXPECT_EQ(Doc->Name(), Q("utf.mml"));
  EXPECT_EQ(names.count(), 1);
  EXPECT_EQ(Doc->Encoding(), pelorund::TTextEncoding::Utf8Bom);
  Editor().insert(Q("r "));
  ASSERT_TRUE(Doc->Save());
  EXPECT_EQ(ReadFile(Root / "work" / "utf.mml"), "\xEF\xBB\xBF" "r c \xE6\x98\xA5\r\n");
  EXPECT_FALSE(Doc->Modified());

  EXPECT_THROW(Doc->Load(Q("missing.mml")), std::runtime_error);
  EXPECT_EQ(Doc->Name(), Q("utf.mml"));  // a file that cannot be read changes nothing
}

TEST_F(DocumentTest, ASaveThatFailsLeavesTheDocumentModified) {
  Doc->New();
  ASSERT_TRUE(Doc->Untitled());
  Editor().insert(Q("c"));
  fs::create_directories(Root / "work" / "song.mml");  // a directory where the file should go
  Prompts.FileNames = {QString::fromStdString((Root / "work" / "song.mml").string())};
  EXPECT_FALSE(Doc->Save());
  EXPECT_EQ(Prompts.Errors.size(), 1u);
  EXPECT_TRUE(Doc->Modified());
}

TEST_F(DocumentTest, LinesNameTheFirstCharacterWithoutShiftJisForm) {
  Editor().setText(Q("c\r\nd \U0001F3B5"));
  try {
    (void)Doc->Lines();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(pelorund::ErrorText(error), Q("シフトJISで表せない文字があります: 2 行 3 桁"));
  }
  Editor().setText(Q("c\r\nあ"));
  EXPECT_EQ(Doc->Lines(), (std::vector<std::string>{"c", Cp932("あ")}));
}

}  // namespace
}  // namespace app_test
