// What the Win32 console's records mean to the editor: key events as key
// bytes, characters as console cells can show them, cursor shapes as cursor
// sizes, a screen buffer's window as the part the screen is drawn in. Pure:
// the records' fields are passed in, windows.h is not needed.
#pragma once

#include <cstdint>
#include <optional>

#include "terminal/key_codes.hpp"

namespace varnidex {

// The fields of a KEY_EVENT_RECORD that decide the key.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;
  std::uint32_t controlKeys = 0;  // dwControlKeyState
};

// The dwControlKeyState bits that change what a key is.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;

// The key bytes of a key event, as a terminal on Linux gives them for the same
// key: nothing for a release or a key that is only a modifier or a lock;
// the PC's extended keys by virtual key (Esc too: Wine gives it no character);
// a character typed with AltGr as that character; any other key with Ctrl or
// Alt, or a function key with Shift, as a key without action, except Ctrl-L,
// which is 12 (the key reader repaints for it).
std::optional<KeyBytes> translateKey(const ConsoleKeyEvent& event);

// The UTF-16 unit a console cell shows for a character: '?' for control
// characters and for those one cell cannot hold (beyond the first plane, or
// of double width).
char16_t consoleCharacter(char32_t ch);

// The console's cursor size, 1..100 percent of the cell, for a cursor shape
// of scan lines in a cell of eight (the 50-row text mode).
unsigned cursorSize(std::uint16_t shape);

// The cells of a screen buffer, 0-based, inclusive: a SMALL_RECT.
struct ConsoleRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const ConsoleRect&) const = default;
};

// Where the screen is drawn in a screen buffer of columns x rows: the window
// the user sees of it (srWindow), which may be smaller than the buffer and
// stand anywhere in it, kept inside the buffer and at least one cell.
ConsoleRect visibleArea(int bufferColumns, int bufferRows, const ConsoleRect& window);
inline int widthOf(const ConsoleRect& area) {
  return area.right - area.left + 1;
}
inline int heightOf(const ConsoleRect& area) {
  return area.bottom - area.top + 1;
}

}  // namespace varnidex
