// The settings file through POSIX calls: reading it, finding and locking the
// file a save writes, and writing over its leading bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "config/config.hpp"
#include "file/platform_file.hpp"
#include "file/posix/file_replace.hpp"
#include "file/posix/save_lock.hpp"

namespace varnidex {

namespace {

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows a chain of symbolic links to the file that is really written, so
// that a linked settings file keeps its link. Returns false on a loop.
bool resolveLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return true;
    target.resize(static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : directoryOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

std::string systemWords() {
  return std::strerror(errno);
}

// Whether a read takes the shared lock that saves exclude.
enum class Sharing : std::uint8_t { Locked, Unlocked };

// The file name, relative to the directory base (or AT_FDCWD).
FileSnapshot readFile(int base, const char* name, Sharing sharing) {
  const int fd = ::openat(base, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileSnapshot{} : FileSnapshot::unreadable(systemWords());
  FileSnapshot snapshot;
  struct stat st {};
  std::string lockError;
  if (::fstat(fd, &st) != 0) {
    snapshot = FileSnapshot::unreadable(systemWords());
  } else if (!S_ISREG(st.st_mode)) {
    snapshot = FileSnapshot::unreadable("not a regular file");
  } else if (sharing == Sharing::Locked && !lockForReading(fd, lockError)) {
    snapshot = FileSnapshot::unreadable("cannot lock it for reading: " + lockError);
  } else {
    snapshot.kind = FileSnapshot::Kind::Read;
    snapshot.bytes.resize(Config::kImageSize);
    std::size_t done = 0;
    while (done < snapshot.bytes.size()) {
      const ssize_t n = ::read(fd, snapshot.bytes.data() + done, snapshot.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        snapshot = FileSnapshot::unreadable(systemWords());
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (snapshot.kind == FileSnapshot::Kind::Read) {
      snapshot.bytes.resize(done);
      snapshot.length = static_cast<std::uint64_t>(st.st_size);
    }
  }
  ::close(fd);
  return snapshot;
}

// The settings file opened for a write over its leading bytes.
class PosixInPlaceFile : public platform::InPlaceFile {
 public:
  explicit PosixInPlaceFile(int fd) : fd_(fd) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) mode_ = st.st_mode & 07777;
  }
  ~PosixInPlaceFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixInPlaceFile(const PosixInPlaceFile&) = delete;
  PosixInPlaceFile& operator=(const PosixInPlaceFile&) = delete;

  bool write(std::span<const std::uint8_t> bytes, std::size_t& written,
             std::string& error) override {
    written = 0;
    const bool done = writeAt(fd_, bytes, written);
    const int writeError = errno;
    if (written > 0) keepSpecialBits();
    if (done) return true;
    error = std::strerror(writeError);
    return false;
  }
  bool size(std::uint64_t& size, std::string& error) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failed(error);
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  bool setLength(std::uint64_t length, std::string& error) override {
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 || failed(error);
  }
  bool flush(std::string& error) override { return ::fsync(fd_) == 0 || failed(error); }
  bool close(std::string& error) override {
    if (fd_ < 0) return true;
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 || failed(error);
  }

 private:
  static bool failed(std::string& error) {
    error = systemWords();
    return false;
  }

  // A write by anyone but root clears the set-user-ID and set-group-ID bits;
  // the owner may set them again. Where that is not allowed, they stay off.
  void keepSpecialBits() {
    struct stat now {};
    if ((mode_ & 06000) != 0 && ::fstat(fd_, &now) == 0 && (now.st_mode & 07777) != mode_) {
      ::fchmod(fd_, mode_);
    }
  }

  int fd_;
  mode_t mode_ = 0;  // the permission bits as the file was opened
};

// While a save runs, a write beyond the file-size limit (ulimit -f) fails
// with EFBIG, which the save reports, instead of ending the program by
// SIGXFSZ with the file half written. The programs save from one thread.
class SizeLimitSignalIgnored {
 public:
  SizeLimitSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~SizeLimitSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  SizeLimitSignalIgnored(const SizeLimitSignalIgnored&) = delete;
  SizeLimitSignalIgnored& operator=(const SizeLimitSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// The file a save writes, under the save lock on it and its directory.
class PosixLockedFile : public platform::LockedFile {
 public:
  PosixLockedFile(SaveTarget target, SaveLock lock)
      : target_(std::move(target)), lock_(std::move(lock)) {
    target_.directoryFd = lock_.directoryFd();
  }

  const std::string& path() const override { return target_.path; }

  platform::FileFacts examine() override {
    platform::FileFacts facts;
    exists_ = ::fstatat(target_.base(), target_.relative(), &old_, 0) == 0;
    if (!exists_) {
      if (errno != ENOENT) facts.error = systemWords();
      return facts;
    }
    if (!S_ISREG(old_.st_mode)) {
      facts.kind = platform::FileFacts::Kind::Other;
      return facts;
    }
    facts.kind = platform::FileFacts::Kind::Regular;
    // Root passes access(W_OK) on any file, so the mode bits are checked as well.
    const std::string protectedFile = "the file is write-protected: ";
    if ((old_.st_mode & 0222) == 0) {
      facts.protection = protectedFile + std::strerror(EACCES);
    } else if (::faccessat(target_.base(), target_.relative(), W_OK, 0) != 0) {
      // A read-only file system is no property of the file.
      facts.protection = errno == EROFS ? systemWords() : protectedFile + systemWords();
    }
    // A rename would give the other names of a hard-linked file the old bytes.
    // A saver without the directory lock makes no temp file, which a saver with
    // it would take for one left by a crash.
    facts.keepInPlace = old_.st_nlink > 1 || lock_.directoryFd() < 0;
    return facts;
  }

  // This saver's own lock excludes the shared one of readers.
  FileSnapshot read() override {
    return readFile(target_.base(), target_.relative(), Sharing::Unlocked);
  }

  void removeStaleTemps() override { removeStaleTempsIn(lock_.directoryFd(), target_.name); }

  std::unique_ptr<platform::InPlaceFile> openInPlace(std::string& error) override {
    const int fd =
        ::openat(target_.base(), target_.relative(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = systemWords();
      return nullptr;
    }
    return std::make_unique<PosixInPlaceFile>(fd);
  }

  platform::Replacement replaceByNewFile(std::span<const std::uint8_t> image,
                                         const platform::FileFacts&) override {
    return replaceByRename(target_, exists_ ? &old_ : nullptr, lock_.fileFd(), image);
  }

 private:
  SizeLimitSignalIgnored sizeLimit_;
  SaveTarget target_;
  SaveLock lock_;
  struct stat old_ {};
  bool exists_ = false;
};

}  // namespace

namespace platform {

std::unique_ptr<LockedFile> lockSettingsFile(const std::string& settingsFile, SaveResult& failure) {
  std::string path = settingsFile;
  if (!resolveLinks(path)) {
    failure = SaveResult::failure("cannot follow", path, systemWords());
    return nullptr;
  }
  SaveTarget target;
  target.path = path;
  target.directory = directoryOf(path);
  target.name = path.substr(path.rfind('/') + 1);
  SaveLock lock;
  LockFailure locked;
  if (!lock.take(target.directory, target.name, target.path, locked)) {
    failure = SaveResult::failure(locked.step, locked.path, locked.error);
    return nullptr;
  }
  return std::make_unique<PosixLockedFile>(std::move(target), std::move(lock));
}

}  // namespace platform

FileSnapshot readSettingsFile(const std::string& path) {
  return readFile(AT_FDCWD, path.c_str(), Sharing::Locked);
}

}  // namespace varnidex
