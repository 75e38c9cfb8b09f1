/*
 * Converts between the program's UTF-8 and the UTF-16 of the Win32 calls, and builds arguments,
 * system messages and paths on that. The conversions and fullPath call the system twice, first for
 * the length, then to fill a string of that size. win32Path measures the full path, not the given
 * one, to decide whether the long form is needed.
 */
#include "config/windows_text.hpp"

#include <windows.h>

namespace varnidex::windows {

std::wstring widen(std::string_view utf8) {
  // The system call fails on a size of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(narrow(argv[i]));
  return arguments;
}

std::string systemMessage(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The system allocated the buffer, so the text is copied out before LocalFree releases it.
  std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return "error " + std::to_string(error);
  return narrow(text);
}

std::wstring fullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  // The first length counts the closing null and the second does not: C:\a gives 5, then 4. A
  // result not below length means the path outgrew the buffer between the calls.
  if (written == 0 || written >= length) return {};
  full.resize(written);
  return full;
}

std::wstring win32Path(std::string_view utf8) {
  std::wstring path = widen(utf8);
  if (path.starts_with(L"\\\\?\\")) return path;
  // Directories are limited 12 characters sooner, for an 8.3 name in them.
  constexpr std::size_t kShortLimit = MAX_PATH - 12;
  const std::wstring full = fullPath(path);
  // The limit is 260 - 12 = 248: a full path of 247 characters leaves the path as given.
  if (full.empty() || full.size() < kShortLimit) return path;
  // \\server\share\a becomes \\?\UNC\server\share\a.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace varnidex::windows
