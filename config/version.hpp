// The program's version, set by the CMake project, and the copyright and
// licence that --version states with it.
#pragma once

#include <string>
#include <string_view>

namespace varnidex {

inline constexpr const char* kVersion = VARNIDEX_VERSION;
// The copyright line of the LICENSE file.
inline constexpr const char* kCopyright = VARNIDEX_COPYRIGHT;

// What --version prints for the program of that name.
inline std::string versionText(std::string_view program) {
  return std::string(program) + " " + kVersion + "\n" + kCopyright +
         "\nThis is free software under the MIT License; there is NO WARRANTY.\n";
}

}  // namespace varnidex
