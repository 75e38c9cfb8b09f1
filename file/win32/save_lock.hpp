// The save lock on Windows: the game directory's named mutex, a byte of the
// settings file locked beyond its end, and the console's control events
// while a save holds them; with the handle and target types the file code
// shares. Built on Windows only.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "config/windows_text.hpp"

namespace varnidex {

inline constexpr DWORD kLongestWait = 10000;  // milliseconds
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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

// The file a save writes: the settings file with a symbolic link followed,
// so that the link stays a link, and the directory that holds it.
struct SaveTarget {
  std::string path;  // UTF-8, for messages
  std::string directory;
  std::wstring name;  // of the file in the directory
  std::wstring widePath() const { return windows::win32Path(path); }
  std::wstring wideDirectory() const { return windows::win32Path(directory); }
  // Another file of the directory, named in UTF-8, for messages.
  std::string beside(const std::string& other) const {
    const bool separated = directory.ends_with('\\') || directory.ends_with('/');
    return directory + (separated ? "" : "\\") + other;
  }
};

// A path as the system names the file a handle is open on.
std::optional<std::wstring> finalName(HANDLE file);
// The system's index of the file a handle is open on.
std::optional<std::uint64_t> fileIndexOf(HANDLE file);

// Locks the byte of the settings file open as file that a save locks
// exclusively and a reader shares, waiting until deadline (GetTickCount64)
// at most; false, with the reason in error, where it cannot be had.
bool lockFileByte(HANDLE file, bool exclusive, ULONGLONG deadline, std::string& error);
void unlockFileByte(HANDLE file);

// The console's control events during a save. Closing the window (or
// logging off) ends the program a few seconds after the event, and Ctrl-C
// ends a program without a handler of its own at once: neither may end it
// in the middle of a write. A save that still waits for its lock gives up,
// with nothing written; one that writes (a matter of milliseconds) is waited
// for before the event goes on to the program's other handlers.
namespace control {
// Saves that hold their locks.
extern std::atomic<int> writing;
// Called as a save starts, before it waits for its lock.
void saveStarts();
}  // namespace control

// The lock every saver of a game directory's settings file takes: a named
// mutex whose name comes from the directory's own name as the system gives
// it, however the user wrote it. Not a lock file, which would leave a new
// file in the game directory; and the system releases it when its holder
// ends, however it ends.
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Takes the directory's mutex, waiting 10 seconds at most. False, with
  // the step that failed and the system's words, where it cannot be had.
  bool take(const SaveTarget& target, std::string& step, std::string& error);

 private:
  HANDLE mutex_ = nullptr;
};

}  // namespace varnidex
