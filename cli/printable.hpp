// Text from a file or the command line made safe to print in a message.
#pragma once

#include <string>
#include <string_view>

namespace varnidex::cli {

// The text with every control character (C0, DEL and C1) and every byte that is
// not part of valid UTF-8 written as \xNN, so that no input reaches the user's
// terminal as a control sequence. Valid letters of any script stay as they are.
std::string printable(std::string_view text);

}  // namespace varnidex::cli
