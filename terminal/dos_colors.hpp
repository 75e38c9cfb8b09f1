// The 16 colours of the DOS text screen by name, and the background palette
// values the screen takes (0x00BBGGRR).
#pragma once

#include <cstdint>

namespace varnidex {

enum DosColor : std::uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// Added to a text colour: the text blinks.
inline constexpr int kBlink = 16;

// Background palette values: each of blue, green and red is on at 0x15 or
// more, half the 0x2A that the palette gives a colour.
inline constexpr long kPaletteBlack = 0x000000L;
inline constexpr long kPaletteBlue = 0x2A0000L;
inline constexpr long kPaletteRed = 0x00002AL;

}  // namespace varnidex
