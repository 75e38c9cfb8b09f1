// Messages for the status row, fitted to the columns a terminal shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnidex {

// "PREFIX PATH: REASON" in at most width characters. The reason is what must
// be read: where the whole is too wide, the path is shortened from the left
// ("..." and its end), then left out with its colon, then the prefix too; only
// a reason wider than width itself is cut.
std::string fitPathMessage(std::string_view prefix, std::string_view path, std::string_view reason,
                           std::size_t width);

}  // namespace varnidex
