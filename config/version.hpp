// The program's version, set by the CMake project.
#pragma once

namespace varnidex {

inline constexpr const char* kVersion = VARNIDEX_VERSION;

}  // namespace varnidex
