// The frame around the setting lines: the title bar and the key-help bar.
#pragma once

namespace varnidex {

void drawHeader();
void drawFooter();

}  // namespace varnidex
