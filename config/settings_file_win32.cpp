// Reading and safely replacing varnidex.hst with the Win32 file calls.
#include <windows.h>

#include <cstdint>
#include <string>

#include "config/config.hpp"
#include "config/windows_text.hpp"

namespace varnidex {

std::string settingsPath(std::string_view gameDirectory) {
  std::string path(gameDirectory);
  path += '\\';
  path += kSettingsFileName;
  return path;
}

namespace {

using windows::systemMessage;
using windows::win32Path;

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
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

std::string errorText(const char* what, DWORD error) {
  std::string text = what;
  if (!text.empty()) text += ": ";
  return text + systemMessage(error);
}

std::wstring directoryOf(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  return path.substr(0, separator + 1);
}

// A temp file of a name no other saver uses, created new beside the file.
Handle createTemp(const std::wstring& directory, std::wstring& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto seed = static_cast<unsigned long long>(GetTickCount64()) * 2654435761ULL ^
                      (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ ++counter;
    wchar_t unique[17];
    wsprintfW(unique, L"%08lx", static_cast<unsigned long>(seed & 0xFFFFFFFFULL));
    name = directory + L"varnidex.hst." + unique + L".tmp";
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return Handle(handle);
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return Handle(INVALID_HANDLE_VALUE);
}

bool writeAll(HANDLE file, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// The attributes a replaced file keeps; read-only is refused before, the
// rest describe the storage of the new file itself.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

void Config::load(std::string_view gameDirectory) {
  const std::wstring path = win32Path(settingsPath(gameDirectory));
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a file on disk is read: a pipe or a device would block or never end.
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return;
  std::size_t done = 0;
  while (done < image_.size()) {
    DWORD got = 0;
    if (!ReadFile(file.get(), image_.data() + done, static_cast<DWORD>(image_.size() - done), &got,
                  nullptr) ||
        got == 0) {
      break;
    }
    done += got;
  }
}

SaveResult Config::save(std::string_view gameDirectory) const {
  const std::wstring path = win32Path(settingsPath(gameDirectory));
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
    return {false, errorText("", GetLastError())};
  if (exists) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {false, "not a regular file"};
    // Windows itself refuses to replace a read-only file, but not every
    // system that runs the program does (Wine as root replaces it).
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return {false, errorText("the file is write-protected", ERROR_ACCESS_DENIED)};
    }
  }

  // The new image goes to a temp file beside the old one and replaces it in one
  // move, so the settings file is always either the old or the new 174 bytes.
  std::wstring temp;
  Handle file = createTemp(directoryOf(path), temp);
  if (!file.valid()) return {false, errorText("temp file", GetLastError())};
  auto fail = [&](const char* what) {
    const DWORD error = GetLastError();
    file.close();
    DeleteFileW(temp.c_str());
    return SaveResult{false, errorText(what, error)};
  };
  if (!writeAll(file.get(), image_.data(), image_.size())) return fail("write");
  if (!FlushFileBuffers(file.get())) return fail("flush");
  if (!file.close()) return fail("close");
  if (exists && !SetFileAttributesW(temp.c_str(), attributes & kKeptAttributes)) {
    return fail("attributes");
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail("replace");
  }
  return {true, {}};
}

}  // namespace varnidex
