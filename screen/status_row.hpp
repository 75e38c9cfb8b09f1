// The status row, the screen's last: a message covers it until the next key
// puts back the cells it covered.
#pragma once

#include <string_view>

namespace varnidex {

// Covers the status row with text, bright white on red. The text position
// and the colours stay as they were, for the output that follows.
void showStatusMessage(std::string_view text);
// Puts back the cells of the status row that a message covered, if one stands there.
void clearStatusMessage();
// Whether a message stands on the status row.
bool statusMessageShown();

}  // namespace varnidex
