// The edit actions behind '+', '-', Enter, Space, the digits and Backspace.
#pragma once

#include <cstdint>

namespace varnidex {

void stepUp();
void stepDown();
void toggleLine();
// Digit entry on the selected line, started by key (a digit or Backspace); it
// reads the following keys itself and consumes the one that ends it.
void typeNumber(std::uint8_t key);

}  // namespace varnidex
