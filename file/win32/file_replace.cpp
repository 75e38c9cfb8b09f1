// A new settings file in the old one's place on Windows.
#include "file/win32/file_replace.hpp"

#include "config/windows_text.hpp"
#include "file/temp_name.hpp"

namespace varnidex {

using windows::narrow;
using windows::systemMessage;
using windows::win32Path;

namespace {

platform::Replacement failed(std::string step, std::string path, DWORD error) {
  return {false, saveFailure(std::move(step), std::move(path), error)};
}

// The file must be written in place instead; nothing was changed.
platform::Replacement inPlaceInstead() {
  return {true, {}};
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

}  // namespace

SaveResult saveFailure(std::string step, std::string path, DWORD error) {
  return SaveResult::failure(std::move(step), std::move(path), systemMessage(error));
}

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

}  // namespace varnidex
