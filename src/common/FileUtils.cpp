// Pelorund — writing music as text.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FileUtils.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "common/Pages.h"

namespace fs = std::filesystem;

namespace pelorund {

namespace {

[[noreturn]] void ThrowWriteError(const fs::path& fileName, const std::string& reason) {
  throw std::runtime_error("Cannot write \"" + fileName.string() + "\": " + reason);
}

// 64 random bits from the system. getentropy is one system call; std::random_device probes the
// processor first, which takes tens of microseconds in a virtual machine, for every file written.
uint64_t RandomBits() {
  uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) {
    std::random_device device;
    bits = (uint64_t{device()} << 32) | device();
  }
  return bits;
}

// A name beside the target that no other writer (process or thread) picks at the same time.
fs::path TemporaryNameFor(const fs::path& fileName) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".tmp-%lld-%llx", static_cast<long long>(::getpid()),
                static_cast<unsigned long long>(RandomBits()));
  fs::path temp = fileName;
  temp += suffix;
  return temp;
}

// Writes all bytes to the open descriptor; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// The temporary files being written, for the signal handlers: plain C strings in atomic slots,
// so a handler reads them without locks or allocation.
std::array<std::atomic<char*>, 32> gTemporaries{};

int RegisterTemporary(const fs::path& temp) {
  char* copy = ::strdup(temp.c_str());
  if (copy == nullptr) return -1;
  for (size_t slot = 0; slot < gTemporaries.size(); ++slot) {
    char* expected = nullptr;
    if (gTemporaries[slot].compare_exchange_strong(expected, copy)) return static_cast<int>(slot);
  }
  std::free(copy);
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0) std::free(gTemporaries[static_cast<size_t>(slot)].exchange(nullptr));
}

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The handlers found when ours were installed: a module loaded into the program holds a copy of
// this table of its own, and the program's handler still has to run after the module's.
struct sigaction gPrevious[std::size(kCleanedSignals)]{};

void RemoveTemporariesAndEnd(int signal) {
  for (auto& slot : gTemporaries) {
    if (const char* temp = slot.load()) ::unlink(temp);
  }
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    const auto previous = gPrevious[i].sa_handler;
    if (kCleanedSignals[i] == signal && previous != SIG_DFL && previous != SIG_IGN) return previous(signal);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool IsRegularOrAbsent(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

std::string Named(const fs::path& file, const std::string& what) { return "'" + file.string() + "' (" + what + ")"; }

// Closes a descriptor read from on every way out.
struct TClosing {
  int Fd;
  ~TClosing() { ::close(Fd); }
};

// read(2), again when a signal interrupted it.
ssize_t ReadSome(int fd, char* to, size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, to, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const fs::path& fileName, uint64_t maxBytes, std::string_view start) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const TClosing closing{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  std::string bytes;
  // Fills `bytes` from what it holds up to its size; false on an error. A short file leaves it
  // shorter.
  auto fill = [&](size_t have) {
    while (have < bytes.size()) {
      const ssize_t got = ReadSome(fd, bytes.data() + have, bytes.size() - have);
      if (got < 0) return false;
      if (got == 0) break;
      have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    return true;
  };
  // The start is read on its own first, so a file of another kind is not read on.
  if (!start.empty()) {
    bytes.resize(start.size());
    if (!fill(0)) return std::nullopt;
    if (bytes != start) return bytes;
  }
  // A regular file is read at its size in one go; whatever lies beyond (a file still growing, a
  // pipe, a device) in pieces.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > bytes.size()) {
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return std::nullopt;
    const size_t have = bytes.size();
    bytes.reserve(static_cast<size_t>(st.st_size));
    PrefaultForWriting(bytes.data(), bytes.capacity());
    bytes.resize(static_cast<size_t>(st.st_size));
    if (!fill(have)) return std::nullopt;
  }
  char piece[16384];
  for (;;) {
    const ssize_t got = ReadSome(fd, piece, sizeof piece);
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(piece, static_cast<size_t>(got));
    if (bytes.size() > maxBytes) return std::nullopt;
  }
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

fs::path OutputTarget(const fs::path& fileName) {
  if (fileName == "-") return fileName;
  fs::path current = fileName;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    const fs::path link = fs::read_symlink(current, ec);
    if (ec) return current;
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  ThrowWriteError(fileName, std::strerror(ELOOP));
}

void CheckWritable(const fs::path& fileName) {
  const fs::path target = OutputTarget(fileName);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) ThrowWriteError(fileName, std::strerror(EISDIR));
    if (::access(target.c_str(), W_OK) != 0) ThrowWriteError(fileName, std::strerror(errno));
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
      ThrowWriteError(fileName, "the file is read-only");
    if (!S_ISREG(st.st_mode)) return;  // written directly: its folder does not matter
  } else if (errno != ENOENT) {
    ThrowWriteError(fileName, std::strerror(errno));
  }
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (::stat(folder.c_str(), &st) != 0) ThrowWriteError(fileName, std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) ThrowWriteError(fileName, std::strerror(ENOTDIR));
  if (::access(folder.c_str(), W_OK | X_OK) != 0) ThrowWriteError(fileName, std::strerror(errno));
}

// --- the files of one command ---

void TFileRoles::Input(const fs::path& file, std::string what) { inputs_.push_back({file, std::move(what)}); }

void TFileRoles::Output(const fs::path& file, std::string what) { outputs_.push_back({file, std::move(what)}); }

void TFileRoles::Check() const {
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const TRole& output = outputs_[i];
    if (output.File == "-") continue;
    const fs::path target = OutputTarget(output.File);
    // Devices and pipes are written directly and replace nothing.
    if (!IsRegularOrAbsent(target)) continue;
    for (const TRole& input : inputs_) {
      if (SameFile(input.File, target))
        throw std::runtime_error(Named(output.File, output.What) + " is the same file as " +
                                 Named(input.File, input.What) + "; nothing was written");
    }
    for (size_t j = 0; j < i; ++j) {
      const TRole& other = outputs_[j];
      if (other.File == "-") continue;
      const fs::path otherTarget = OutputTarget(other.File);
      // Outputs may not exist yet, so their names are compared as well.
      const bool same = SameFile(otherTarget, target) ||
                        fs::absolute(otherTarget).lexically_normal() == fs::absolute(target).lexically_normal();
      if (same)
        throw std::runtime_error(Named(output.File, output.What) + " is the same file as " +
                                 Named(other.File, other.What) + "; nothing was written");
    }
  }
  for (const TRole& output : outputs_) {
    if (output.File != "-") CheckWritable(output.File);
  }
}

// --- replacing a file ---

TReplacingFile::TReplacingFile(const fs::path& target, TFileKind kind)
    : target_(target), sync_(kind == TFileKind::Document) {
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return;
  }
  final_ = OutputTarget(target);
  struct stat old {};
  const bool exists = ::stat(final_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
    // A device or pipe: renaming a file over it would destroy it, so it is written directly.
    fd_ = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return;
  }
  CheckWritable(target);
  // O_EXCL: never write through a file (or link) that is already there.
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = TemporaryNameFor(final_);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    Fail(error);
  }
  slot_ = RegisterTemporary(temp_);
  replacesRegular_ = exists && S_ISREG(old.st_mode);
  // A replaced file keeps its permissions.
  if (exists && ::fchmod(fd_, old.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temp_.c_str());
    ForgetTemporary(slot_);
    Fail(error);
  }
}

TReplacingFile::~TReplacingFile() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  if (!temp_.empty() && !committed_) {
    ::unlink(temp_.c_str());
    ForgetTemporary(slot_);
  }
}

void TReplacingFile::Fail(int error) const { ThrowWriteError(target_, std::strerror(error)); }

void TReplacingFile::Write(std::string_view bytes) {
  if (const int error = WriteAll(fd_, bytes); error != 0) Fail(error);
}

void TReplacingFile::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += static_cast<uint64_t>(written);
  }
}

void TReplacingFile::Finish() {
  if (fd_ < 0) return;
  if (!ownsFd_) {
    fd_ = -1;  // the standard output stays open
    return;
  }
  int error = 0;
  if (sync_ && !temp_.empty() && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) Fail(error);
}

// Renaming over an existing file makes ext4 write the new file's blocks at once (its guard for
// programs that replace files without a sync), which costs more than a whole small compile.
// Exchanging the two names and removing the old file is as atomic and skips that guard, so it is
// used where no sync is wanted either. False when the exchange cannot be done; nothing changed then.
bool TReplacingFile::ExchangeWithTarget() const {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(RENAME_EXCHANGE)
  if (!replacesRegular_) return false;
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE) != 0) return false;
  // The temporary name now holds the old file. Should it have become something that cannot be
  // unlinked since it was looked at (a folder), the names are put back as they were.
  if (::unlink(temp_.c_str()) != 0) {
    const int error = errno;
    ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_EXCHANGE);
    Fail(error);
  }
  return true;
#else
  return false;
#endif
}

void TReplacingFile::Commit() {
  Finish();
  if (temp_.empty() || committed_) return;
  if (sync_ || !ExchangeWithTarget()) {
    if (::rename(temp_.c_str(), final_.c_str()) != 0) Fail(errno);
  }
  committed_ = true;
  ForgetTemporary(slot_);
}

void WriteFilesTogether(std::span<const TFileWrite> files, TFileKind kind) {
  std::vector<std::unique_ptr<TReplacingFile>> staged;
  for (const TFileWrite& file : files) {
    staged.push_back(std::make_unique<TReplacingFile>(file.File, kind));
    if (const auto* bytes = std::get_if<std::string_view>(&file.Content)) {
      staged.back()->Write(*bytes);
    } else {
      std::get<std::function<void(TReplacingFile&)>>(file.Content)(*staged.back());
    }
  }
  for (const auto& file : staged) file->Finish();
  std::string replaced;
  for (size_t i = 0; i < staged.size(); ++i) {
    try {
      staged[i]->Commit();
    } catch (const std::runtime_error& error) {
      if (replaced.empty()) throw;
      throw std::runtime_error(std::string(error.what()) + " (already written:" + replaced + ")");
    }
    replaced += " '" + files[i].File.string() + "'";
  }
}

void WriteFileAtomic(const fs::path& fileName, std::string_view bytes, TFileKind kind) {
  const TFileWrite file{fileName, bytes};
  WriteFilesTogether(std::span(&file, 1), kind);
}

void RemoveTemporariesOnSignals() {
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    struct sigaction old {};
    if (::sigaction(kCleanedSignals[i], nullptr, &old) != 0) continue;
    // An ignored signal stays ignored; a second call changes nothing.
    if (old.sa_handler == SIG_IGN || old.sa_handler == &RemoveTemporariesAndEnd) continue;
    gPrevious[i] = old;
    struct sigaction action {};
    action.sa_handler = &RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    ::sigaction(kCleanedSignals[i], &action, nullptr);
  }
}

}  // namespace pelorund
