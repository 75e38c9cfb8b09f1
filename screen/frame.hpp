// The frame around the setting lines: the title bar and the key-help bar.
#pragma once

namespace varnidex {

inline constexpr const char* kVersion = "1.13";

void drawHeader();
void drawFooter();

}  // namespace varnidex
