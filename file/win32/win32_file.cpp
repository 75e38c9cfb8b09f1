// The settings file through the Win32 file calls on UTF-16 paths: reading
// it, finding and locking the file a save writes, writing over its leading
// bytes and putting a new file in its place.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "config/config.hpp"
#include "config/settings_file.hpp"
#include "config/windows_text.hpp"
#include "file/platform_file.hpp"
#include "file/temp_name.hpp"

namespace varnidex {

namespace {

using windows::narrow;
using windows::systemMessage;
using windows::widen;
using windows::win32Path;

constexpr DWORD kLongestWait = 10000;  // milliseconds
constexpr const char* kClosing = "the program is being closed";

// The console's control events during a save. Closing the window (or
// logging off) ends the program a few seconds after the event, and Ctrl-C
// ends a program without a handler of its own at once: neither may end it
// in the middle of a write. A save that still waits for its lock gives up,
// with nothing written; one that writes (a matter of milliseconds) is waited
// for before the event goes on to the program's other handlers.
namespace control {

std::atomic<int> writing{0};  // saves that hold their locks
HANDLE giveUp = nullptr;      // set by an event: waits for a lock end
std::once_flag installed;

BOOL WINAPI onEvent(DWORD type) {
  SetEvent(giveUp);
  if (writing.load() == 0) return FALSE;
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    // Taken while the file is written; the save then ends as it would.
    return TRUE;
  }
  for (int waited = 0; writing.load() > 0 && waited < 3000; waited += 10) Sleep(10);
  return FALSE;
}

// Called as a save starts: the handler comes first among the program's,
// being installed after them.
void saveStarts() {
  std::call_once(installed, [] {
    giveUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onEvent, TRUE);
  });
  if (writing.load() == 0) ResetEvent(giveUp);
}

}  // namespace control

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle;
  }
  // False, with the reason in GetLastError, where closing failed.
  bool close() {
    if (!valid()) return true;
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

SaveResult saveFailure(std::string step, std::string path, DWORD error) {
  return SaveResult::failure(std::move(step), std::move(path), systemMessage(error));
}

platform::Replacement failed(std::string step, std::string path, DWORD error) {
  return {false, saveFailure(std::move(step), std::move(path), error)};
}

// The file must be written in place instead; nothing was changed.
platform::Replacement inPlaceInstead() {
  return {true, {}};
}

// The byte that a save locks exclusively and a reader shares, far beyond the
// end of any settings file: Windows' byte-range locks are mandatory, and a
// lock on the bytes themselves would stop the save's own write in place.
OVERLAPPED lockedByte() {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = 0x7FFFFFFF;
  return where;
}

// Locks the byte of file, waiting until deadline (GetTickCount64) at most.
// Polled, so that a saver that stopped while it held the lock gives a clear
// failure instead of a hang.
bool lockFileByte(HANDLE file, bool exclusive, ULONGLONG deadline, std::string& error) {
  DWORD pause = 1;
  for (;;) {
    OVERLAPPED where = lockedByte();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(file, flags, 0, 1, 0, &where)) return true;
    const DWORD failure = GetLastError();
    if (failure != ERROR_LOCK_VIOLATION && failure != ERROR_IO_PENDING) {
      error = systemMessage(failure);
      return false;
    }
    if (GetTickCount64() >= deadline) {
      error = "another save has held it for 10 seconds";
      return false;
    }
    if (control::giveUp != nullptr && WaitForSingleObject(control::giveUp, 0) == WAIT_OBJECT_0) {
      error = kClosing;
      return false;
    }
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 8);
  }
}

void unlockFileByte(HANDLE file) {
  OVERLAPPED where = lockedByte();
  UnlockFileEx(file, 0, 1, 0, &where);
}

// The system's index of the file a handle is open on.
std::optional<std::uint64_t> fileIndexOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

// A path as the system names the file a handle is open on, without the
// long-path prefix the system puts in front.
std::optional<std::wstring> finalName(HANDLE file) {
  const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (length == 0) return std::nullopt;
  std::wstring name(length, L'\0');
  const DWORD written = GetFinalPathNameByHandleW(file, name.data(), length, FILE_NAME_NORMALIZED);
  if (written == 0 || written >= length) return std::nullopt;
  name.resize(written);
  if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
  if (name.starts_with(L"\\\\?\\")) return name.substr(4);
  return name;
}

// The file a save writes: the settings file with a symbolic link followed,
// so that the link stays a link, and the directory that holds it.
struct SaveTarget {
  std::string path;  // UTF-8, for messages
  std::string directory;
  std::wstring name;  // of the file in the directory
  std::wstring widePath() const { return win32Path(path); }
  std::wstring wideDirectory() const { return win32Path(directory); }
  // Another file of the directory, named in UTF-8, for messages.
  std::string beside(const std::string& other) const {
    const bool separated = directory.ends_with('\\') || directory.ends_with('/');
    return directory + (separated ? "" : "\\") + other;
  }
};

// The lock every saver of a game directory's settings file takes: a named
// mutex whose name comes from the directory's own name as the system gives
// it, however the user wrote it. Not a lock file, which would leave a new
// file in the game directory; and the system releases it when its holder
// ends, however it ends.
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock() {
    if (mutex_ == nullptr) return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  bool take(const SaveTarget& target, std::string& step, std::string& error) {
    step = "cannot open the directory";
    Handle directory(CreateFileW(target.wideDirectory().c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!directory.valid() || !GetFileInformationByHandle(directory.get(), &information)) {
      error = systemMessage(GetLastError());
      return false;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = systemMessage(ERROR_DIRECTORY);
      return false;
    }
    std::wstring identity = finalName(directory.get()).value_or(target.wideDirectory());
    CharLowerBuffW(identity.data(), static_cast<DWORD>(identity.size()));
    // FNV-1a: a mutex name may not hold a backslash nor be as long as a path.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const wchar_t unit : identity) {
      hash = (hash ^ static_cast<std::uint16_t>(unit)) * 0x100000001b3ULL;
    }
    wchar_t hex[17];
    wsprintfW(hex, L"%08lx%08lx", static_cast<unsigned long>(hash >> 32),
              static_cast<unsigned long>(hash & 0xFFFFFFFFULL));
    step = "cannot lock";
    // The global name serialises the savers of every session; where another
    // user's mutex of that name may not be opened, those of this session.
    mutex_ = CreateMutexW(nullptr, FALSE, (L"Global\\varnidex-save-" + std::wstring(hex)).c_str());
    if (mutex_ == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
      mutex_ = CreateMutexW(nullptr, FALSE, (L"Local\\varnidex-save-" + std::wstring(hex)).c_str());
    }
    if (mutex_ == nullptr) {
      error = systemMessage(GetLastError());
      return false;
    }
    // An abandoned mutex is one whose holder ended: it is ours now.
    const HANDLE waitFor[] = {mutex_, control::giveUp};
    const DWORD waited = WaitForMultipleObjects(2, waitFor, FALSE, kLongestWait);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) return true;
    error = waited == WAIT_TIMEOUT        ? "another save has held it for 10 seconds"
            : waited == WAIT_OBJECT_0 + 1 ? kClosing
                                          : systemMessage(GetLastError());
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return false;
  }

 private:
  HANDLE mutex_ = nullptr;
};

// Writes bytes from the file pointer on; written tells how many landed.
// False, with the reason in GetLastError, when a write failed.
bool writeAt(HANDLE file, std::span<const std::uint8_t> bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &done,
                   nullptr)) {
      return false;
    }
    if (done == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    written += done;
  }
  return true;
}

// Temp files of the pattern are left only by a save that was cut short:
// every saver takes the lock before it makes one, and this runs under the
// lock. Only files of the pattern go; anything else stays.
void removeStaleTemps(const SaveTarget& target) {
  WIN32_FIND_DATAW found{};
  const std::string pattern = target.beside(narrow(target.name) + ".tmp-*");
  HANDLE search = FindFirstFileW(win32Path(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        isTempName(narrow(found.cFileName), narrow(target.name))) {
      DeleteFileW(win32Path(target.beside(narrow(found.cFileName))).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A temp file that is closed and removed unless it was moved into place.
class TempFile {
 public:
  TempFile(std::wstring path, HANDLE handle) : path_(std::move(path)), handle_(handle) {}
  ~TempFile() {
    handle_.close();
    if (!moved_) DeleteFileW(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  HANDLE get() const { return handle_.get(); }
  bool close() { return handle_.close(); }
  bool moveTo(const std::wstring& path) {
    moved_ = MoveFileExW(path_.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    return moved_;
  }
  // Puts the temp file in the place of the file at path, which keeps what
  // that file is: its security, attributes, alternate data streams,
  // encryption and compression. False, with the reason in GetLastError, when
  // the replaced file is as it was.
  bool replace(const std::wstring& path) {
    moved_ = ReplaceFileW(path.c_str(), path_.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                          nullptr) != FALSE;
    return moved_;
  }

 private:
  std::wstring path_;
  Handle handle_;
  bool moved_ = false;
};

// The attributes a replaced file keeps; read-only is refused before, the
// rest describe the storage of the new file itself.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether a replacement failed because another program holds the file open
// without letting it be deleted (most programs open files so).
bool heldOpen(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_LOCK_VIOLATION;
}

// Writes image to a temp file beside the target, flushes it and puts it in
// the target's place: ReplaceFileW over an old file, a move with
// write-through where there is none or where the file system cannot replace.
// Where the directory may not be written in but the file may, or another
// program holds the file open, the file is to be written in place instead.
// beforeReplace runs right before the temp file takes the target's place.
platform::Replacement replaceByMove(const SaveTarget& target, std::optional<DWORD> oldAttributes,
                                    std::span<const std::uint8_t> image,
                                    const std::function<void()>& beforeReplace) {
  if (oldAttributes) {
    // Asked first: a failed ReplaceFileW may leave files of its own behind.
    Handle deletable(CreateFileW(target.widePath().c_str(), DELETE, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!deletable.valid() && heldOpen(GetLastError())) return inPlaceInstead();
  }
  const std::string tempText =
      target.beside(tempNameOf(narrow(target.name), GetCurrentProcessId()));
  const std::wstring tempPath = win32Path(tempText);
  // CREATE_NEW: never a file that is already there.
  HANDLE handle = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (oldAttributes && error == ERROR_ACCESS_DENIED) return inPlaceInstead();
    if (error == ERROR_FILE_EXISTS) return failed("cannot create", tempText, error);
    return failed("cannot create a file in", target.directory, error);
  }
  TempFile temp(tempPath, handle);
  std::size_t written = 0;
  if (!writeAt(temp.get(), image, written)) return failed("write", tempText, GetLastError());
  if (!FlushFileBuffers(temp.get())) return failed("flush", tempText, GetLastError());
  if (!temp.close()) return failed("close", tempText, GetLastError());
  if (oldAttributes && !SetFileAttributesW(tempPath.c_str(), *oldAttributes & kKeptAttributes)) {
    return failed("set the attributes of", tempText, GetLastError());
  }
  beforeReplace();
  if (oldAttributes && !temp.replace(target.widePath())) {
    const DWORD error = GetLastError();
    if (heldOpen(error)) return inPlaceInstead();
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT: the old file stands, and so does the temp file.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return failed("rename", tempText, error);
    // A file system that cannot replace may still move.
    if (!temp.moveTo(target.widePath())) {
      const DWORD moveError = GetLastError();
      if (heldOpen(moveError)) return inPlaceInstead();
      return failed("rename", tempText, moveError);
    }
  } else if (!oldAttributes && !temp.moveTo(target.widePath())) {
    return failed("rename", tempText, GetLastError());
  }
  platform::Replacement saved;
  saved.result.outcome = SaveOutcome::Saved;
  return saved;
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
