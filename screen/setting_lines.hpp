// Drawing the setting lines of the catalogue on the text screen.
#pragma once

#include "catalogue/setting_catalogue.hpp"

namespace varnidex {

// Three blanks to wipe what a longer earlier value left, then back behind the value.
inline constexpr const char* blankAndBack = "   \b\b\b";

// Draws line currentLine of page currentPage and leaves the cursor behind its value.
void drawLine();
// Draws every line of the current page, then the selected line again.
void drawPage();

}  // namespace varnidex
