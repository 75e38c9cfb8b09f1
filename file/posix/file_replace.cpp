#include "file/posix/file_replace.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "file/temp_name.hpp"

namespace varnidex {

namespace {

// A temp file in the locked directory that is closed and removed unless it
// was renamed into place.
class TempFile {
 public:
  TempFile(int directory, std::string name, int fd)
      : directory_(directory), name_(std::move(name)), fd_(fd) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!gone_) ::unlinkat(directory_, name_.c_str(), 0);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Close errors count: some file systems report a failed write only here.
  bool close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }
  bool renameTo(const std::string& name) {
    gone_ = ::renameat(directory_, name_.c_str(), directory_, name.c_str()) == 0;
    return gone_;
  }

 private:
  int directory_;
  std::string name_;
  int fd_;
  bool gone_ = false;  // renamed into place
};

// The value of the attribute name of the file open as fd, or false.
bool attributeOf(int fd, const char* name, std::vector<char>& value) {
  const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
  if (size < 0) return false;
  value.resize(static_cast<std::size_t>(size));
  const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
  if (got < 0) return false;
  value.resize(static_cast<std::size_t>(got));
  return true;
}

// Copies the extended attributes of the file open as from (ACLs, security
// labels, user attributes) onto the one open as to, as cp --preserve=xattr
// does. False where one of them cannot be copied: the file must then be
// written in place to keep it. An attribute the new file already has with
// the same value (a label given by its directory) counts as copied.
bool copyExtendedAttributes(int from, int to) {
  const ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // a file system without them
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t listed = size == 0 ? 0 : ::flistxattr(from, names.data(), names.size());
  if (listed < 0) return false;
  names.resize(static_cast<std::size_t>(listed));
  std::vector<char> value;
  std::vector<char> present;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (!attributeOf(from, name, value)) return false;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 &&
        !(attributeOf(to, name, present) && present == value)) {
      return false;
    }
  }
  return true;
}

// A file with a mount of its own (a bind-mounted file) cannot be renamed over.
bool isMountPoint(const SaveTarget& target) {
  struct statx st {};
  return ::statx(target.base(), target.relative(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) ==
             0 &&
         (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

SaveResult saveFailure(std::string step, std::string path, int error) {
  return SaveResult::failure(std::move(step), std::move(path), std::string(std::strerror(error)));
}

platform::Replacement failed(std::string step, std::string path, int error) {
  return {false, saveFailure(std::move(step), std::move(path), error)};
}

// The file must be written in place instead; nothing was changed.
platform::Replacement inPlaceInstead() {
  return {true, {}};
}

}  // namespace

bool writeAt(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Temp files of the pattern are left only by a save that was cut short:
// every saver takes the lock before it makes one, and this runs under the
// lock. Only regular files of the pattern go; anything else stays.
void removeStaleTempsIn(int directory, const std::string& name) {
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

platform::Replacement replaceByRename(const SaveTarget& target, const struct stat* old, int oldFd,
                                      std::span<const std::uint8_t> image) {
  const int directory = target.directoryFd;
  const std::string tempName = tempNameOf(target.name, static_cast<unsigned long>(::getpid()));
  const std::string tempPath = target.directory + "/" + tempName;
  // O_EXCL: never a file that is already there, nor one reached through a link.
  const int fd = ::openat(directory, tempName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
  if (fd < 0) {
    const int error = errno;
    // A directory this user may not write in, holding a file this user may write.
    if (old != nullptr && (error == EACCES || error == EPERM)) return inPlaceInstead();
    if (error == EEXIST) return failed("cannot create", tempPath, error);
    return failed("cannot create a file in", target.directory, error);
  }
  TempFile temp(directory, tempName, fd);

  if (old != nullptr) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return failed("examine", tempPath, errno);
    if (made.st_uid != old->st_uid || made.st_gid != old->st_gid) {
      // Root keeps another user's file theirs. Another user cannot give the
      // file away, and a rename would make it theirs: the old file is written instead.
      if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        if (errno != EPERM) return failed("set the owner of", tempPath, errno);
        return inPlaceInstead();
      }
    }
  }
  if (old != nullptr) {
    // Without a descriptor of the old file its attributes cannot be read.
    const bool kept = oldFd >= 0 ? copyExtendedAttributes(oldFd, fd)
                                 : ::llistxattr(target.path.c_str(), nullptr, 0) <= 0;
    if (!kept) return inPlaceInstead();
  }
  std::size_t written = 0;
  if (!writeAt(fd, image, written)) return failed("write", tempPath, errno);
  // After the write: a write by anyone but root clears the set-user-ID and
  // set-group-ID bits.
  if (old != nullptr && ::fchmod(fd, old->st_mode & 07777) != 0) {
    return failed("set the permissions of", tempPath, errno);
  }
  if (::fsync(fd) != 0) return failed("flush", tempPath, errno);
  if (!temp.close()) return failed("close", tempPath, errno);
  if (!temp.renameTo(target.name)) {
    const int error = errno;
    // A bind-mounted file is busy: it is written through its mount instead.
    if (old != nullptr && (error == EBUSY || (error == EXDEV && isMountPoint(target)))) {
      return inPlaceInstead();
    }
    return failed("rename", tempPath, error);
  }

  // Makes the rename itself durable. The file is already replaced, so a
  // directory that cannot be flushed does not undo the save.
  ::fsync(directory);
  platform::Replacement saved;
  saved.result.outcome = SaveOutcome::Saved;
  return saved;
}

}  // namespace varnidex
