// Reading varnidex.hst, and the one save procedure that every program uses
// to replace it.
#include "config/settings_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "config/file_replace.hpp"
#include "config/save_lock.hpp"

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

// Finds the file a save of gameDirectory writes and takes the save lock on
// its directory and on the file, or says why not.
std::optional<SaveResult> lockTarget(std::string_view gameDirectory, SaveTarget& target,
                                     SaveLock& lock) {
  if (gameDirectory.empty()) return saveFailure("", "", kNoDirectory);
  std::string path = settingsPath(gameDirectory);
  if (!resolveLinks(path)) return saveFailure("cannot follow", path, errno);
  target.path = path;
  target.directory = directoryOf(path);
  target.name = path.substr(path.rfind('/') + 1);
  LockFailure failure;
  if (!lock.take(target.directory, target.path, failure)) {
    return saveFailure(failure.step, failure.path, failure.error);
  }
  return std::nullopt;
}

// A new file would have none of them: ACLs are extended attributes too.
bool hasExtendedAttributes(const std::string& path) {
  return ::llistxattr(path.c_str(), nullptr, 0) > 0;
}

// Under the lock: refuses what must not be replaced, compares the file with
// what the caller expects, and puts the image in place.
SaveResult replaceLocked(const SaveLock& lock, const SaveTarget& target,
                         std::span<const std::uint8_t> image, const FileSnapshot& expected,
                         Replace replace) {
  struct stat old {};
  const bool exists = ::stat(target.path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return saveFailure("cannot examine", target.path, errno);
  if (exists) {
    if (!S_ISREG(old.st_mode)) return saveFailure("", target.path, "not a regular file");
    // Root passes access(W_OK) on any file, so the mode bits are checked as well.
    const char* protectedFile = "the file is write-protected: ";
    if ((old.st_mode & 0222) == 0) {
      return saveFailure("", target.path, protectedFile + std::string(std::strerror(EACCES)));
    }
    if (::access(target.path.c_str(), W_OK) != 0) {
      return saveFailure("", target.path, protectedFile + std::string(std::strerror(errno)));
    }
  }

  if (replace != Replace::Anything) {
    FileSnapshot now = readSettingsFile(target.path);
    const bool unseen =
        replace == Replace::IfUnchanged && expected.kind == FileSnapshot::Kind::Unreadable;
    if (unseen || now != expected) {
      SaveResult changed;
      changed.outcome = SaveOutcome::Changed;
      changed.found = std::move(now);
      return changed;
    }
  }

  // A rename would give the other names of a hard-linked file the old bytes.
  // A saver without the directory lock makes no temp file, which a saver with
  // it would take for one left by a crash.
  if (exists &&
      (old.st_nlink > 1 || lock.directoryFd() < 0 || hasExtendedAttributes(target.path))) {
    return writeInPlace(target, image);
  }
  return replaceByRename(lock, target, exists ? &old : nullptr, image);
}

}  // namespace

FileSnapshot readSettingsFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT ? FileSnapshot{} : FileSnapshot::unreadable(std::strerror(errno));
  FileSnapshot snapshot;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    snapshot = FileSnapshot::unreadable(std::strerror(errno));
  } else if (!S_ISREG(st.st_mode)) {
    snapshot = FileSnapshot::unreadable("not a regular file");
  } else {
    snapshot.kind = FileSnapshot::Kind::Read;
    snapshot.bytes.resize(Config::kImageSize);
    std::size_t done = 0;
    while (done < snapshot.bytes.size()) {
      const ssize_t n = ::read(fd, snapshot.bytes.data() + done, snapshot.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        snapshot = FileSnapshot::unreadable(std::strerror(errno));
        break;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (snapshot.kind == FileSnapshot::Kind::Read) snapshot.bytes.resize(done);
  }
  ::close(fd);
  return snapshot;
}

SaveResult Config::save(std::string_view gameDirectory, const FileSnapshot& expected,
                        Replace replace) const {
  SaveTarget target;
  SaveLock lock;
  if (auto refused = lockTarget(gameDirectory, target, lock)) return *refused;
  return replaceLocked(lock, target, image_, expected, replace);
}

SaveResult updateSettings(std::string_view gameDirectory,
                          const std::function<void(Config&)>& change) {
  SaveTarget target;
  SaveLock lock;
  if (auto refused = lockTarget(gameDirectory, target, lock)) return *refused;
  const FileSnapshot now = readSettingsFile(target.path);
  if (now.kind == FileSnapshot::Kind::Unreadable) {
    return saveFailure("cannot read", target.path, now.reason);
  }
  Config record;
  std::copy(now.bytes.begin(), now.bytes.end(), record.image().begin());
  change(record);
  return replaceLocked(lock, target, record.image(), now, Replace::IfStillAsFound);
}

}  // namespace varnidex
