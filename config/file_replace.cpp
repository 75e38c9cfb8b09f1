#include "config/file_replace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace varnidex {

namespace {

constexpr std::string_view kTempInfix = ".tmp-";

bool writeAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n =
        ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Temp files of the pattern are left only by a save that was cut short:
// every saver takes the lock before it makes one, and this runs under the
// lock. Only regular files of the pattern go; anything else stays.
void removeStaleTemps(int directory, const std::string& name) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* entries = ::fdopendir(fd);
  if (entries == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    struct stat st {};
    if (isTempName(entry->d_name, name) &&
        ::fstatat(directory, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(directory, entry->d_name, 0);
    }
  }
  ::closedir(entries);
}

// A temp file that is closed and removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!gone_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  // Close errors count: some file systems report a failed write only here.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }
  bool renameTo(const std::string& path) {
    gone_ = ::rename(path_.c_str(), path.c_str()) == 0;
    return gone_;
  }
  void remove() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    gone_ = true;
    ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_;
  bool gone_ = false;  // renamed into place or removed
};

// A file with a mount of its own (a bind-mounted file) cannot be renamed over.
bool isMountPoint(const std::string& path) {
  struct statx st {};
  return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) == 0 &&
         (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

SaveResult unfinished(std::string step, std::string path, int error) {
  SaveResult result = saveFailure(std::move(step), std::move(path), error);
  result.outcome = SaveOutcome::Unfinished;
  return result;
}

}  // namespace

SaveResult saveFailure(std::string step, std::string path, std::string error) {
  SaveResult result;
  result.outcome = SaveOutcome::Failed;
  result.step = std::move(step);
  result.path = std::move(path);
  result.error = std::move(error);
  return result;
}

SaveResult saveFailure(std::string step, std::string path, int error) {
  return saveFailure(std::move(step), std::move(path), std::string(std::strerror(error)));
}

std::string tempNameOf(const std::string& name) {
  // The process id makes the name one that no other living saver uses.
  return name + std::string(kTempInfix) + std::to_string(::getpid());
}

bool isTempName(const std::string& entry, const std::string& name) {
  const std::size_t prefix = name.size() + kTempInfix.size();
  if (entry.size() <= prefix || !entry.starts_with(name) ||
      entry.compare(name.size(), kTempInfix.size(), kTempInfix) != 0) {
    return false;
  }
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix), entry.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

SaveResult replaceByRename(const SaveLock& lock, const SaveTarget& target, const struct stat* old,
                           std::span<const std::uint8_t> image) {
  const int directory = lock.directoryFd();
  removeStaleTemps(directory, target.name);
  const std::string tempName = tempNameOf(target.name);
  const std::string tempPath = target.directory + "/" + tempName;
  // O_EXCL: never a file that is already there, nor one reached through a link.
  const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        old ? 0600 : 0666);
  if (fd < 0) {
    const int error = errno;
    // A directory this user may not write in, holding a file this user may write.
    if (old != nullptr && (error == EACCES || error == EPERM)) return writeInPlace(target, image);
    if (error == EEXIST) return saveFailure("cannot create", tempPath, error);
    return saveFailure("cannot create a file in", target.directory, error);
  }
  TempFile temp(tempPath, fd);

  if (old != nullptr) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return saveFailure("examine", tempPath, errno);
    if (made.st_uid != old->st_uid || made.st_gid != old->st_gid) {
      // Root keeps another user's file theirs. Another user cannot give the
      // file away, and a rename would make it theirs: the old file is written instead.
      if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        if (errno != EPERM) return saveFailure("set the owner of", tempPath, errno);
        temp.close();
        return writeInPlace(target, image);
      }
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) {
      return saveFailure("set the permissions of", tempPath, errno);
    }
  }
  if (!writeAll(fd, image)) return saveFailure("write", tempPath, errno);
  if (::fsync(fd) != 0) return saveFailure("flush", tempPath, errno);
  if (!temp.close()) return saveFailure("close", tempPath, errno);
  if (!temp.renameTo(target.path)) {
    const int error = errno;
    // A bind-mounted file is busy: it is written through its mount instead.
    if (old != nullptr && (error == EBUSY || (error == EXDEV && isMountPoint(target.path)))) {
      temp.remove();
      return writeInPlace(target, image);
    }
    return saveFailure("rename", tempPath, error);
  }

  // Makes the rename itself durable. The file is already replaced, so a
  // directory that cannot be flushed does not undo the save.
  ::fsync(directory);
  SaveResult saved;
  saved.outcome = SaveOutcome::Saved;
  return saved;
}

SaveResult writeInPlace(const SaveTarget& target, std::span<const std::uint8_t> image) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return saveFailure("cannot open", target.path, errno);
  auto fail = [&](const char* step) {
    const int error = errno;
    ::close(fd);
    return saveFailure(step, target.path, error);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("examine");
  if (!writeAll(fd, image)) return fail("write");
  // From here on the file holds the new image, and a failure must say so.
  auto unfinishedAt = [&](const char* step) {
    const int error = errno;
    ::close(fd);
    return unfinished(step, target.path, error);
  };
  if (st.st_size > static_cast<off_t>(image.size()) &&
      ::ftruncate(fd, static_cast<off_t>(image.size())) != 0) {
    return unfinishedAt("could not shorten");
  }
  if (::fsync(fd) != 0) return unfinishedAt("could not flush");
  if (::close(fd) != 0) return unfinished("could not close", target.path, errno);
  SaveResult saved;
  saved.outcome = SaveOutcome::Saved;
  return saved;
}

}  // namespace varnidex
