// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace pelorund {
namespace {

// Tests the file helpers: bounded whole-file reads with an optional expected start, replacing a
// file through a temporary beside it that is then committed, writing several files as one step,
// and refusing outputs that clash with inputs. Each test gets a fresh directory under the system
// temp folder, named from the process id and the test name so each process and test has its own,
// and removed in TearDown. EntryCount lets tests check that no temporary is left next to a target,
// after success or after failure.
class FileUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pelorund-files-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Counts the entries directly inside the test directory, temporaries included, without
  // descending into subdirectories.
  [[nodiscard]] size_t EntryCount() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }

  std::filesystem::path dir_;
};

// A document is synced and renamed over its target; a generated file takes another way to its
// target where it can. Both must replace a file the same way, or leave it alone.
class ReplacingTest : public FileUtilsTest, public testing::WithParamInterface<TFileKind> {};

// Each replacing test runs once per file kind, and the name generator labels the two runs Document
// and Generated instead of by index.
INSTANTIATE_TEST_SUITE_P(EitherKind, ReplacingTest,
                         testing::Values(TFileKind::Document, TFileKind::Generated),
                         [](const testing::TestParamInfo<TFileKind>& info) {
                           return info.param == TFileKind::Document ? "Document" : "Generated";
                         });

TEST_P(ReplacingTest, WritesAndReplacesBinaryBytes) {
  const std::filesystem::path file = dir_ / "out.mid";
  // Ten bytes with an embedded NUL, CR, LF, 0x1A and 0xFF; the explicit length keeps the NUL from
  // ending the string early.
  const std::string first("MThd\0\x01\r\n\x1a\xff", 10);
  WriteFileAtomic(file, first, GetParam());
  EXPECT_EQ(ReadFileBytes(file), first);

  // Mode 0640 and a second hard link are set first, so the replacement below must keep the
  // permissions but give the path a new file, leaving the old bytes under the other name.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  std::filesystem::create_hard_link(file, dir_ / "other-name");
  WriteFileAtomic(file, "short", GetParam());
  EXPECT_EQ(ReadFileBytes(file), "short");
  // perms::mask drops the file type bits, and 0640 is owner read and write plus group read.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(ReadFileBytes(dir_ / "other-name"), first) << "a second name of the old file";

  // An empty write must still leave a zero-length file, and only out.mid and other-name may remain
  // in the folder.
  WriteFileAtomic(file, "", GetParam());
  EXPECT_EQ(ReadFileBytes(file), "");
  EXPECT_EQ(EntryCount(), 2U) << "a temporary file was left behind";
}

TEST_F(FileUtilsTest, ReadFailures) {
  // A missing path and a directory both give nullopt rather than an exception.
  EXPECT_EQ(ReadFileBytes(dir_ / "absent"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(dir_), std::nullopt);
}

TEST_F(FileUtilsTest, FailedWriteThrowsAndLeavesNothing) {
  // The parent folder does not exist, so the temporary cannot even be created.
  const std::filesystem::path file = dir_ / "missing-dir" / "out.ini";
  try {
    WriteFileAtomic(file, "data");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // The message must carry both the path and the system text for ENOENT.
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  }
  EXPECT_EQ(EntryCount(), 0U);
}

TEST_P(ReplacingTest, FailedRenameKeepsTheTarget) {
  // The target is a non-empty directory: the rename fails after the temporary file was written.
  const std::filesystem::path target = dir_ / "target";
  std::filesystem::create_directories(target / "inner");
  EXPECT_THROW(WriteFileAtomic(target, "data", GetParam()), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(target / "inner"));
  // Only target itself remains, so the temporary written before the failed rename was removed.
  EXPECT_EQ(EntryCount(), 1U) << "a temporary file was left behind";

  // The same when the file became a directory while it was being replaced.
  const std::filesystem::path file = dir_ / "file";
  WriteFileAtomic(file, "old", GetParam());
  // Write and Commit are separate calls here, so the test can turn the target into a directory
  // between them.
  TReplacingFile replacing(file, GetParam());
  replacing.Write("new");
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "inner");
  EXPECT_THROW(replacing.Commit(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(file / "inner"));
}

TEST_F(FileUtilsTest, ReadingIsBoundedAndStopsAtAWrongStart) {
  WriteFileAtomic(dir_ / "song.mid", "MThd and more");
  // The second argument is a byte limit: the 13-byte file fits a limit of 13, and a limit of 12
  // refuses it whole instead of cutting it.
  EXPECT_EQ(ReadFileBytes(dir_ / "song.mid", 13), "MThd and more");
  EXPECT_EQ(ReadFileBytes(dir_ / "song.mid", 12), std::nullopt);
  EXPECT_EQ(ReadFileBytes(dir_ / "song.mid", kMaxInputBytes, "MThd"), "MThd and more");
  // When the start does not match, reading stops after as many bytes as the expected start has and
  // returns just those.
  EXPECT_EQ(ReadFileBytes(dir_ / "song.mid", kMaxInputBytes, "RIFF"), "MThd");
  WriteFileAtomic(dir_ / "short.mid", "MTh");
  // A file shorter than the expected start comes back as it is, three bytes.
  EXPECT_EQ(ReadFileBytes(dir_ / "short.mid", kMaxInputBytes, "MThd"), "MTh");
  const std::string large(300000, 'x');
  WriteFileAtomic(dir_ / "large.mid", large);
  EXPECT_EQ(ReadFileBytes(dir_ / "large.mid"), large);
  // A device without end: refused after the limit, or at once by its first bytes.
  EXPECT_EQ(ReadFileBytes("/dev/zero", 1 << 20), std::nullopt);
  // Its first four bytes are zeros, not MThd, so reading stops there.
  EXPECT_EQ(ReadFileBytes("/dev/zero", kMaxInputBytes, "MThd"), std::string(4, '\0'));
  // A pipe has no size to read at: it is read in pieces to its end.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // Opening one end of a FIFO waits for the other end, so the writer runs on its own thread and is
  // joined only after the read has taken everything.
  std::thread writer([&] { WriteFileAtomic(dir_ / "pipe", "MThd" + large); });
  EXPECT_EQ(ReadFileBytes(dir_ / "pipe", kMaxInputBytes, "MThd"), "MThd" + large);
  writer.join();
}

TEST_F(FileUtilsTest, RolesRefuseAnOutputThatIsAnInputOrAnotherOutput) {
  const std::filesystem::path in = dir_ / "in.mml";
  WriteFileAtomic(in, "c");
  std::filesystem::create_directory(dir_ / "sub");
  std::filesystem::create_symlink(in, dir_ / "link");
  std::filesystem::create_hard_link(in, dir_ / "hard");
  // Outputs are spelled with .., ., a symbolic link and a hard link, so only comparing the files
  // themselves, not the path strings, finds each clash.
  const struct {
    const char* Name;
    std::filesystem::path Output;
    std::filesystem::path Second;  // a second output, or empty
    const char* Says;              // "" when allowed
  } cases[] = {
      {"the input itself", in, {}, "is the same file as"},
      {"through a folder and back", dir_ / "sub" / ".." / "in.mml", {}, "is the same file as"},
      {"a symbolic link to it", dir_ / "link", {}, "is the same file as"},
      {"a hard link to it", dir_ / "hard", {}, "is the same file as"},
      {"two outputs, one new file", dir_ / "out.mid", dir_ / "." / "out.mid", "is the same file as"},
      {"a missing folder", dir_ / "none" / "out.mid", {}, "No such file or directory"},
      {"a folder", dir_ / "sub", {}, "Is a directory"},
      {"the standard output twice", "-", "-", ""},
      {"two different files", dir_ / "a.mid", dir_ / "b.mid", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileRoles roles;
    roles.Input(in, "source");
    roles.Output(c.Output, "-o");
    // The second output goes under another option name, so a clash between two outputs is checked
    // as well as one between output and input.
    if (!c.Second.empty()) roles.Output(c.Second, "--log");
    if (std::string(c.Says).empty()) {
      EXPECT_NO_THROW(roles.Check());
      continue;
    }
    try {
      roles.Check();
      ADD_FAILURE() << "allowed";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
    }
  }
  // No case may have changed the input.
  EXPECT_EQ(ReadFileBytes(in), "c");
}

TEST_F(FileUtilsTest, AReadOnlyFileIsRefusedEvenForTheSuperuser) {
  const std::filesystem::path file = dir_ / "keep.mid";
  WriteFileAtomic(file, "keep");
  // 0444 clears every write bit; the superuser is not stopped by mode bits when opening, so
  // refusal here has to come from the mode itself.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_THROW(CheckWritable(file), std::runtime_error);
  EXPECT_THROW(WriteFileAtomic(file, "new"), std::runtime_error);
  EXPECT_EQ(ReadFileBytes(file), "keep");
}

TEST_P(ReplacingTest, ALinkKeepsPointingAtTheReplacedFile) {
  WriteFileAtomic(dir_ / "real", "old", GetParam());
  // A relative link; writing through it must replace real and keep link a symbolic link, so
  // exactly two entries remain.
  std::filesystem::create_symlink("real", dir_ / "link");
  WriteFileAtomic(dir_ / "link", "new", GetParam());
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link"));
  EXPECT_EQ(ReadFileBytes(dir_ / "real"), "new");
  EXPECT_EQ(EntryCount(), 2U);
}

TEST_P(ReplacingTest, FilesWrittenTogetherAreAllOrNothing) {
  WriteFileAtomic(dir_ / "a", "old a");
  // The second target's folder is missing, so the whole batch fails and a must keep its old
  // content.
  const TFileWrite fails[] = {{dir_ / "a", "new a"}, {dir_ / "none" / "b", "new b"}};
  EXPECT_THROW(WriteFilesTogether(fails, GetParam()), std::runtime_error);
  EXPECT_EQ(ReadFileBytes(dir_ / "a"), "old a");
  // Only a remains: the temporaries of both writes are gone.
  EXPECT_EQ(EntryCount(), 1U) << "a temporary file was left behind";

  const TFileWrite both[] = {{dir_ / "a", "new a"}, {dir_ / "b", "new b"}};
  WriteFilesTogether(both, GetParam());
  EXPECT_EQ(ReadFileBytes(dir_ / "a"), "new a");
  EXPECT_EQ(ReadFileBytes(dir_ / "b"), "new b");
}

TEST_F(FileUtilsTest, AnUnfinishedFileLeavesTheTargetAndNoTemporary) {
  WriteFileAtomic(dir_ / "out.wav", "old");
  {
    // Inside a block, so the destructor runs without Commit.
    TReplacingFile file(dir_ / "out.wav");
    // The temporary is a regular file, so WriteAt can go back and overwrite bytes 4 to 7 of the
    // placeholder header.
    EXPECT_TRUE(file.Seekable());
    file.Write("RIFF....");
    file.WriteAt(4, "size");
    // Two entries while writing: the old target and the temporary.
    EXPECT_EQ(EntryCount(), 2U);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "out.wav"), "old");
  // Destroying the uncommitted file removed its temporary and kept the old target.
  EXPECT_EQ(EntryCount(), 1U);
  TReplacingFile file(dir_ / "out.wav");
  file.Write("RIFF....");
  file.WriteAt(4, "size");
  // After Commit the patched header RIFFsize has replaced the target.
  file.Commit();
  EXPECT_EQ(ReadFileBytes(dir_ / "out.wav"), "RIFFsize");
}

}  // namespace
}  // namespace pelorund
