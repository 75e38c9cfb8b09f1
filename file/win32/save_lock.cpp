// The save lock on Windows, and the control events during a save.
#include "file/win32/save_lock.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "config/settings_file.hpp"

namespace varnidex {

using windows::systemMessage;

namespace {

constexpr const char* kClosing = "the program is being closed";

// The byte that a save locks exclusively and a reader shares, far beyond the
// end of any settings file: Windows' byte-range locks are mandatory, and a
// lock on the bytes themselves would stop the save's own write in place.
OVERLAPPED lockedByte() {
  OVERLAPPED where{};
  where.Offset = 0;
  where.OffsetHigh = 0x7FFFFFFF;
  return where;
}

}  // namespace

namespace control {

std::atomic<int> writing{0};
namespace {
HANDLE giveUp = nullptr;  // set by an event: waits for a lock end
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

}  // namespace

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

// Polled, so that a saver that stopped while it held the lock gives a clear
// failure instead of a hang.
bool lockFileByte(HANDLE file, bool exclusive, ULONGLONG deadline, std::string& error) {
  const ULONGLONG notice = GetTickCount64() + static_cast<ULONGLONG>(kSaveWaitNoticeMilliseconds);
  bool noticed = false;
  DWORD pause = 1;
  for (;;) {
    OVERLAPPED where = lockedByte();
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(file, flags, 0, 1, 0, &where)) return true;
    const DWORD failure = GetLastError();
    // A file system without byte-range locks has no saver to wait for
    // either; the directory's mutex still serialises the savers of this name.
    if (failure == ERROR_NOT_SUPPORTED || failure == ERROR_INVALID_FUNCTION ||
        failure == ERROR_INVALID_PARAMETER) {
      return true;
    }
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
    if (exclusive && !noticed && GetTickCount64() >= notice) {
      noticed = true;
      noticeSaveWait();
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

SaveLock::~SaveLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

bool SaveLock::take(const SaveTarget& target, std::string& step, std::string& error) {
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
  // After a while the user is told that the save waits.
  constexpr auto kNotice = static_cast<DWORD>(kSaveWaitNoticeMilliseconds);
  DWORD waited = WaitForMultipleObjects(2, waitFor, FALSE, kNotice);
  if (waited == WAIT_TIMEOUT) {
    noticeSaveWait();
    waited = WaitForMultipleObjects(2, waitFor, FALSE, kLongestWait - kNotice);
  }
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) return true;
  error = waited == WAIT_TIMEOUT        ? "another save has held it for 10 seconds"
          : waited == WAIT_OBJECT_0 + 1 ? kClosing
                                        : systemMessage(GetLastError());
  CloseHandle(mutex_);
  mutex_ = nullptr;
  return false;
}

}  // namespace varnidex
