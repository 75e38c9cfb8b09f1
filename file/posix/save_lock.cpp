#include "file/posix/save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "config/settings_file.hpp"

namespace varnidex {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLongestWait = std::chrono::seconds(10);

// Polled rather than waited for, so that a saver that was stopped while it
// held the lock gives the others a clear failure instead of a hang.
bool waitForLock(int fd, Clock::time_point giveUp, std::string& error, int kind = LOCK_EX) {
  const auto notice =
      giveUp - kLongestWait + std::chrono::milliseconds(kSaveWaitNoticeMilliseconds);
  bool noticed = false;
  auto pause = std::chrono::microseconds(500);
  while (::flock(fd, kind | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error = std::strerror(errno);
      return false;
    }
    if (Clock::now() >= giveUp) {
      error = "another save has held it for 10 seconds";
      return false;
    }
    if (!noticed && Clock::now() >= notice) {
      noticed = true;
      noticeSaveWait();
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(8000));
  }
  return true;
}

// The settings file opened for its lock: read-only like any reader, or
// write-only for a file that may be written but not read. O_NONBLOCK keeps a
// FIFO of that name from blocking; it is no regular file and not locked.
int openToLock(int directory, const std::string& name, const std::string& path) {
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  const int base = directory >= 0 ? directory : AT_FDCWD;
  const char* relative = directory >= 0 ? name.c_str() : path.c_str();
  const int fd = ::openat(base, relative, O_RDONLY | kFlags);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::openat(base, relative, O_WRONLY | kFlags);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool lockForReading(int fd, std::string& error) {
  if (waitForLock(fd, Clock::now() + kLongestWait, error, LOCK_SH)) return true;
  // A file system without flock has no saver to wait for either.
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

SaveLock::~SaveLock() {
  release();
}

SaveLock::SaveLock(SaveLock&& other) noexcept
    : directory_(std::exchange(other.directory_, -1)), file_(std::exchange(other.file_, -1)) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
  if (this != &other) {
    release();
    directory_ = std::exchange(other.directory_, -1);
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

void SaveLock::release() {
  // Closing drops a lock.
  if (file_ >= 0) ::close(std::exchange(file_, -1));
  if (directory_ >= 0) ::close(std::exchange(directory_, -1));
}

bool SaveLock::take(const std::string& directory, const std::string& name, const std::string& file,
                    LockFailure& failure) {
  release();
  const auto giveUp = Clock::now() + kLongestWait;
  auto fail = [&](std::string step, const std::string& path, std::string error) {
    release();
    failure = {std::move(step), path, std::move(error)};
    return false;
  };

  directory_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int directoryError = errno;
  if (directory_ < 0 && directoryError != EACCES) {
    return fail("cannot open the directory", directory, std::strerror(directoryError));
  }
  std::string error;
  if (directory_ >= 0 && !waitForLock(directory_, giveUp, error)) {
    return fail("cannot lock", directory, error);
  }

  // Taken again while a rename replaces the file under the one being waited for.
  for (;;) {
    file_ = openToLock(directory_, name, file);
    if (file_ < 0) {
      // The checks of the save deal with a file that cannot be opened.
      if (directory_ >= 0) return true;
      if (errno == ENOENT) {
        return fail("cannot open the directory", directory, std::strerror(directoryError));
      }
      return fail("cannot open", file, std::strerror(errno));
    }
    struct stat locked {};
    if (::fstat(file_, &locked) != 0) return fail("cannot examine", file, std::strerror(errno));
    if (!S_ISREG(locked.st_mode)) {
      ::close(std::exchange(file_, -1));
      if (directory_ >= 0) return true;
      return fail("", file, "not a regular file");
    }
    if (!waitForLock(file_, giveUp, error)) return fail("cannot lock", file, error);
    struct stat now {};
    const int base = directory_ >= 0 ? directory_ : AT_FDCWD;
    const char* relative = directory_ >= 0 ? name.c_str() : file.c_str();
    if (::fstatat(base, relative, &now, 0) == 0 && sameFile(now, locked)) return true;
    ::close(std::exchange(file_, -1));
    if (Clock::now() >= giveUp) return fail("cannot lock", file, "it is replaced over and over");
  }
}

}  // namespace varnidex
