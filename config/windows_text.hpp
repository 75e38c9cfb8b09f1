// Text at the Win32 boundary: the program keeps UTF-8 and hands every wide
// Win32 call UTF-16. Built on Windows only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnidex::windows {

// Invalid bytes or lone surrogates become U+FFFD.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The program's arguments, as wmain receives them, in UTF-8.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

// The system's own words for an error code (FormatMessageW), without the
// closing full stop and line break, or "error N" where it has none.
std::string systemMessage(unsigned long error);

// The full path the system makes of a path (GetFullPathNameW): relative to
// the current folder, "Z:" and "Z:name" to that of drive Z. Empty where the
// system cannot make one.
std::wstring fullPath(const std::wstring& path);

// A path as the wide calls take it. One whose full path is too long for the
// old limit of 260 characters (a short name in a deep current folder counts
// as long) becomes that full path as \\?\ path, with its / turned into \.
std::wstring win32Path(std::string_view utf8);

}  // namespace varnidex::windows
