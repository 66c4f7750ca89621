// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pelorund {

/// The most any input file may hold: far above any song or MIDI file (the compiler writes at most
/// 100,000,000 bytes), so that a device such as /dev/zero cannot make a reader run for ever.
inline constexpr uint64_t kMaxInputBytes = 128 * 1024 * 1024;

/// The whole file as bytes, or nothing when it cannot be opened or read, is a folder or holds more
/// than `maxBytes`. With `start`, a file that does not begin with those bytes is read no further: its
/// first bytes come back for the caller to refuse.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& fileName, uint64_t maxBytes = kMaxInputBytes,
                                         std::string_view start = {});

/// Whether both names lead to one existing file (same device and inode, links followed).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

/// The file a write to `fileName` replaces: symbolic links are followed to their last target,
/// which need not exist yet. "-" stays "-" (the standard output).
std::filesystem::path OutputTarget(const std::filesystem::path& fileName);

/// Throws std::runtime_error naming the file when it could not be replaced: its folder is missing
/// or not writable, it is a folder, or it is a file without write permission (a file whose owner
/// has no write bit counts as read-only even for the superuser, as other tools treat it).
void CheckWritable(const std::filesystem::path& fileName);

/// The files one command reads and writes. Check, called before any work, refuses an output that
/// is the same file as an input or as another output (by identity, so links and other spellings
/// of a name are caught) and an output that cannot be written; each file is named with what it
/// is ("source", "-o", "--log"). Standard output ("-") and outputs that are devices or pipes are
/// not compared.
class TFileRoles {
 public:
  void Input(const std::filesystem::path& file, std::string what);
  void Output(const std::filesystem::path& file, std::string what);
  /// Throws std::runtime_error with the message to show; nothing has been written then.
  void Check() const;

 private:
  struct TRole {
    std::filesystem::path File;
    std::string What;
  };
  std::vector<TRole> inputs_;
  std::vector<TRole> outputs_;
};

/// What a replaced file holds, which decides whether its bytes are forced to the disk before they
/// replace the target. Either way they take its place in one step (a rename, or for a generated
/// file an exchange of names), so a failed or interrupted write leaves the old file whole.
enum class TFileKind {
  /// The user's own text or settings: synced first, so not even a crash of the system can leave
  /// neither copy.
  Document,
  /// Made from other files (a MIDI file, an imported text, a rendering), so it can be made again;
  /// the sync, most of the time of a small compile, is spared.
  Generated,
};

/// A file written in pieces that replaces its target only at Commit. A regular (or new) target
/// is written to a temporary file beside it, created exclusively, with the target's permissions;
/// a symbolic link keeps pointing where it did and its target is replaced. A device or pipe is
/// written directly, and "-" is the standard output. The temporary file is removed when the
/// object goes without Commit, and by the handlers of RemoveTemporariesOnSignals.
class TReplacingFile {
 public:
  /// Throws std::runtime_error naming the file when it cannot be written.
  explicit TReplacingFile(const std::filesystem::path& target, TFileKind kind = TFileKind::Document);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  void Write(std::string_view bytes);
  /// Whether WriteAt may go back: true for a temporary file, false for a device, pipe or "-".
  [[nodiscard]] bool Seekable() const { return !temp_.empty(); }
  /// Overwrites bytes already written (Seekable only).
  void WriteAt(uint64_t offset, std::string_view bytes);
  /// Syncs (a Document) and closes; after this only Commit is left, which then cannot fail for want
  /// of space.
  void Finish();
  /// Finish, then moves the temporary file over the target.
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;
  bool ExchangeWithTarget() const;

  std::filesystem::path target_;  // as given, for messages
  std::filesystem::path final_;   // where the bytes go in the end (links followed)
  std::filesystem::path temp_;    // empty when written directly
  int fd_ = -1;
  bool ownsFd_ = true;
  int slot_ = -1;  // in the table the signal handlers clean up
  bool sync_ = true;
  bool replacesRegular_ = false;  // the target was a regular file when writing began
  bool committed_ = false;
};

/// One file of WriteFilesTogether: its bytes, or what writes them into the file as they are made.
struct TFileWrite {
  std::filesystem::path File;
  std::variant<std::string_view, std::function<void(TReplacingFile&)>> Content;
};

/// Writes every file or none: all are written to temporary files first and moved into place only
/// when all of them were written. Throws std::runtime_error naming the file that failed (and, in
/// the rare case that a move fails after others succeeded, the files already replaced).
void WriteFilesTogether(std::span<const TFileWrite> files, TFileKind kind = TFileKind::Document);

/// Replaces one file the same way (see TReplacingFile).
void WriteFileAtomic(const std::filesystem::path& fileName, std::string_view bytes,
                     TFileKind kind = TFileKind::Document);

/// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the temporary files still being
/// written, then end the program as the signal would have.
void RemoveTemporariesOnSignals();

}  // namespace pelorund
