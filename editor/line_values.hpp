// Reading and storing the selected line's value as a signed 16-bit integer.
#pragma once

#include <cstdint>

namespace varnidex {

// The stored value of the selected line's setting, raw; 0 outside the catalogue.
std::int16_t lineValue();
// Stores a value into the selected line's setting, within the line's limits when
// commit is set, and redraws the line.
void storeLineValue(std::int16_t value, bool commit);

}  // namespace varnidex
