// Reading and safely replacing varnidex.hst.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "config/config.hpp"

namespace varnidex {

std::string settingsPath(std::string_view gameDirectory) {
  std::string path(gameDirectory);
  path += '/';
  path += kSettingsFileName;
  return path;
}

void Config::load(std::string_view gameDirectory) {
  const std::string path = settingsPath(gameDirectory);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  // Only a regular file is read: a FIFO or a device would block or never end.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::size_t done = 0;
    while (done < image_.size()) {
      const ssize_t n = ::read(fd, image_.data() + done, image_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

namespace {

// A short reason for the status row: the step that failed and the system's words.
std::string errorText(const char* what, int error) {
  std::string text = what;
  if (!text.empty()) text += ": ";
  return text + std::strerror(error);
}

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

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SaveResult Config::save(std::string_view gameDirectory) const {
  std::string path = settingsPath(gameDirectory);
  if (!resolveLinks(path)) return {false, errorText("", errno)};

  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return {false, errorText("", errno)};
  if (exists) {
    if (!S_ISREG(old.st_mode)) return {false, "not a regular file"};
    // Root passes access(W_OK) on any file, so the mode bits are checked as well.
    const char* protectedFile = "the file is write-protected";
    if ((old.st_mode & 0222) == 0) return {false, errorText(protectedFile, EACCES)};
    if (::access(path.c_str(), W_OK) != 0) return {false, errorText(protectedFile, errno)};
  }

  // The new image goes to a temp file beside the old one and replaces it in one
  // rename, so the settings file is always either the old or the new 174 bytes.
  const std::string temp = path + ".tmp";
  ::unlink(temp.c_str());  // left over from a save that was cut short
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return {false, errorText("", errno)};

  auto fail = [&](const char* what, bool isOpen) {
    const int error = errno;
    if (isOpen) ::close(fd);
    ::unlink(temp.c_str());
    return SaveResult{false, errorText(what, error)};
  };
  if (!writeAll(fd, image_.data(), image_.size())) return fail("write", true);
  if (exists) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail("permissions", true);
    // Keeps the owner when root saves someone else's file; refused for others, which is fine.
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  }
  if (::fsync(fd) != 0) return fail("flush", true);
  if (::close(fd) != 0) return fail("close", false);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", false);

  // Makes the rename itself durable. The file is already replaced, so a
  // directory that cannot be flushed does not undo the save.
  const int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {true, {}};
}

}  // namespace varnidex
