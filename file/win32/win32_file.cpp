// The settings file through the Win32 file calls on UTF-16 paths: reading
// it, and finding, examining and writing over the file a save writes.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "config/config.hpp"
#include "config/settings_file.hpp"
#include "config/windows_text.hpp"
#include "file/platform_file.hpp"
#include "file/win32/file_replace.hpp"
#include "file/win32/save_lock.hpp"

namespace varnidex {

namespace {

using windows::narrow;
using windows::systemMessage;
using windows::widen;
using windows::win32Path;

// The folder part of a path, as the user wrote it: "C:\" stays the root of
// drive C, not the current folder of that drive.
std::string directoryOf(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  std::string directory = path.substr(0, separator);
  if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) {
    directory = path.substr(0, separator + 1);
  }
  return directory;
}

// Up to 174 leading bytes of the file at path. A shared read takes the
// shared lock of the file's byte that every save's exclusive lock excludes,
// so that it never sees a write in place half done.
FileSnapshot readFile(const std::string& path, bool shared) {
  const std::wstring wide = win32Path(path);
  Handle file(CreateFileW(wide.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileSnapshot{};
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return FileSnapshot::unreadable("not a regular file");
    }
    return FileSnapshot::unreadable(systemMessage(error));
  }
  // Only a file on disk is read: a pipe or a device would block or never end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    return FileSnapshot::unreadable("not a regular file");
  std::string lockError;
  if (shared && !lockFileByte(file.get(), false, GetTickCount64() + kLongestWait, lockError)) {
    return FileSnapshot::unreadable("cannot lock it for reading: " + lockError);
  }
  FileSnapshot snapshot;
  snapshot.kind = FileSnapshot::Kind::Read;
  snapshot.bytes.resize(Config::kImageSize);
  std::size_t done = 0;
  while (done < snapshot.bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.get(), snapshot.bytes.data() + done,
                  static_cast<DWORD>(snapshot.bytes.size() - done), &got, nullptr)) {
      return FileSnapshot::unreadable(systemMessage(GetLastError()));
    }
    if (got == 0) break;
    done += got;
  }
  snapshot.bytes.resize(done);
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.get(), &length))
    return FileSnapshot::unreadable(systemMessage(GetLastError()));
  snapshot.length = static_cast<std::uint64_t>(length.QuadPart);
  return snapshot;
}

// The settings file opened for a write over its leading bytes.
class Win32InPlaceFile : public platform::InPlaceFile {
 public:
  explicit Win32InPlaceFile(HANDLE file) : file_(file) {}

  bool write(std::span<const std::uint8_t> bytes, std::size_t& written,
             std::string& error) override {
    written = 0;
    const LARGE_INTEGER start{};
    return (SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) &&
            writeAt(file_.get(), bytes, written)) ||
           failed(error);
  }
  bool size(std::uint64_t& size, std::string& error) override {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file_.get(), &length)) return failed(error);
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
  }
  bool setLength(std::uint64_t length, std::string& error) override {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return (SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) &&
            SetEndOfFile(file_.get())) ||
           failed(error);
  }
  bool flush(std::string& error) override { return FlushFileBuffers(file_.get()) || failed(error); }
  bool close(std::string& error) override { return file_.close() || failed(error); }

 private:
  static bool failed(std::string& error) {
    error = systemMessage(GetLastError());
    return false;
  }

  Handle file_;
};

// The file a save writes, under the save lock of its directory.
class Win32LockedFile : public platform::LockedFile {
 public:
  explicit Win32LockedFile(SaveTarget target) : target_(std::move(target)) {}
  ~Win32LockedFile() override {
    releaseFile();
    if (counted_) --control::writing;
  }
  Win32LockedFile(const Win32LockedFile&) = delete;
  Win32LockedFile& operator=(const Win32LockedFile&) = delete;

  SaveLock& lock() { return lock_; }
  // From here on a control event waits for the save to end.
  void countAsWriting() {
    ++control::writing;
    counted_ = true;
  }

  // Locks the byte of the file itself, after the directory's mutex: that
  // keeps out the savers that reach the same file through another name (a
  // hard link in another directory) and the readers. A file that is not
  // there, or cannot be opened, is not locked; the checks of the save deal
  // with it. Taken again when the file was replaced while waiting for it.
  bool lockFile(ULONGLONG deadline, std::string& error) {
    for (;;) {
      file_.reset(CreateFileW(target_.widePath().c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file_.valid()) return true;
      if (!lockFileByte(file_.get(), true, deadline, error)) {
        file_.close();
        return false;
      }
      Handle now(CreateFileW(target_.widePath().c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
      const std::optional<std::uint64_t> locked = fileIndexOf(file_.get());
      if (!now.valid() || (locked && locked == fileIndexOf(now.get()))) return true;
      releaseFile();
      if (GetTickCount64() >= deadline) {
        error = "it is replaced over and over";
        return false;
      }
    }
  }
  const SaveTarget& target() const { return target_; }
  const std::string& path() const override { return target_.path; }

  platform::FileFacts examine() override {
    platform::FileFacts facts;
    attributes_ = GetFileAttributesW(target_.widePath().c_str());
    if (attributes_ == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) facts.error = systemMessage(error);
      return facts;
    }
    if ((attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      facts.kind = platform::FileFacts::Kind::Other;
      return facts;
    }
    facts.kind = platform::FileFacts::Kind::Regular;
    // Windows itself refuses to replace a read-only file, but not every
    // system that runs the program does (Wine as root replaces it).
    if ((attributes_ & FILE_ATTRIBUTE_READONLY) != 0) {
      facts.protection = "the file is write-protected: " + systemMessage(ERROR_ACCESS_DENIED);
    }
    // A move would give the other names of a hard-linked file the old bytes.
    Handle file(CreateFileW(target_.widePath().c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    facts.keepInPlace = file.valid() && GetFileInformationByHandle(file.get(), &information) &&
                        information.nNumberOfLinks > 1;
    return facts;
  }

  // This saver's own lock excludes the shared one of readers.
  FileSnapshot read() override { return readFile(target_.path, false); }

  void removeStaleTemps() override { varnidex::removeStaleTemps(target_); }

  std::unique_ptr<platform::InPlaceFile> openInPlace(std::string& error) override {
    HANDLE file =
        CreateFileW(target_.widePath().c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      error = failure == ERROR_SHARING_VIOLATION ? "another program has it open"
                                                 : systemMessage(failure);
      return nullptr;
    }
    return std::make_unique<Win32InPlaceFile>(file);
  }

  platform::Replacement replaceByNewFile(std::span<const std::uint8_t> image,
                                         const platform::FileFacts& facts) override {
    const bool exists = facts.kind == platform::FileFacts::Kind::Regular;
    // The lock's own handle would stop the replacement; the directory's
    // mutex still keeps the other savers out, and the old file is only read
    // from here on. Where the file is written in place after all, it is
    // locked again.
    platform::Replacement replaced =
        replaceByMove(target_, exists ? std::optional<DWORD>(attributes_) : std::nullopt, image,
                      [this] { releaseFile(); });
    std::string ignored;
    if (replaced.inPlaceInstead && !file_.valid()) {
      lockFile(GetTickCount64() + kLongestWait, ignored);
    }
    return replaced;
  }

 private:
  void releaseFile() {
    if (!file_.valid()) return;
    unlockFileByte(file_.get());
    file_.close();
  }

  SaveTarget target_;
  SaveLock lock_;
  Handle file_{INVALID_HANDLE_VALUE};
  DWORD attributes_ = INVALID_FILE_ATTRIBUTES;
  bool counted_ = false;
};

}  // namespace

namespace platform {

std::unique_ptr<LockedFile> lockSettingsFile(const std::string& settingsFile, SaveResult& failure) {
  std::string path = settingsFile;
  const DWORD attributes = GetFileAttributesW(win32Path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A symbolic link: the file it leads to is written, and the link stays.
    Handle linked(CreateFileW(win32Path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const std::optional<std::wstring> final =
        linked.valid() ? finalName(linked.get()) : std::nullopt;
    if (!final) {
      failure = saveFailure("cannot follow", path, GetLastError());
      return nullptr;
    }
    path = narrow(*final);
  }
  SaveTarget target;
  target.path = path;
  target.directory = directoryOf(path);
  target.name = widen(path.substr(path.find_last_of("\\/") + 1));
  const ULONGLONG deadline = GetTickCount64() + kLongestWait;
  control::saveStarts();
  auto file = std::make_unique<Win32LockedFile>(std::move(target));
  std::string step;
  std::string error;
  if (!file->lock().take(file->target(), step, error)) {
    failure = SaveResult::failure(step, file->target().directory, error);
    return nullptr;
  }
  if (!file->lockFile(deadline, error)) {
    failure = SaveResult::failure("cannot lock", file->target().path, error);
    return nullptr;
  }
  file->countAsWriting();
  return file;
}

}  // namespace platform

FileSnapshot readSettingsFile(const std::string& path) {
  return readFile(path, true);
}

}  // namespace varnidex
