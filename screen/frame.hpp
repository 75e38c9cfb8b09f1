// The frame around the setting lines: the title bar and the key-help bar.
#pragma once

namespace varnidex {

// The version comes from the CMake project.
inline constexpr const char* kVersion = VARNIDEX_VERSION;

void drawHeader();
void drawFooter();

}  // namespace varnidex
