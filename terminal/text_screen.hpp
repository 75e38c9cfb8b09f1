// TextScreen and Console: the text-mode screen and keyboard the editor is
// written against, kept as a grid of cells and shown through a Terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "terminal/dos_colors.hpp"
#include "terminal/grid.hpp"
#include "terminal/terminal.hpp"

namespace varnidex {

inline constexpr std::uint16_t kHiddenCursor = 0x2000;
inline constexpr std::uint16_t kDefaultCursorShape = 0x0607;  // an underline

// Everything the screen layer holds between calls.
struct ScreenState {
  Grid grid;
  int row = 1;  // the text position, where the next output starts
  int column = 1;
  std::uint8_t fg = LightGray;
  std::uint8_t bg = Black;
  bool blink = false;
  std::uint16_t cursorShape = kDefaultCursorShape;
  bool inSession = false;
  int width = 0;  // pad the next console item to this many characters
  int precision = 6;
  bool fixed = false;
  bool cleared = false;          // since the last present
  bool pendingScanCode = false;  // the second byte of an extended key is due
  std::uint8_t scanCode = 0;
  std::optional<KeyBytes> heldKey;  // read after an Esc that readEntryKey gave first
  // While a message stands on the status row: the cells it covers.
  std::optional<std::array<Cell, kScreenColumns>> statusCovered;
  Terminal* terminal = nullptr;
};

ScreenState& screenState();
// Puts a terminal behind the screen and resets the screen to its first state.
void attachTerminal(Terminal* terminal);

namespace TextScreen {
// 3 starts the 80-column colour text session, -1 returns to the mode of start-up.
// Either sets text colour 7 on black at (1, 1). False where 3 cannot start.
bool setVideoMode(int mode);
bool setVideoModeRows(int mode, int rows);
void clearScreen();
void setTextPosition(int row, int column);
struct Position {
  int row;
  int column;
};
Position getTextPosition();
void setTextColor(int value);  // colour = value % 16, 16 = blink
void setBackgroundColor(long palette);
void outText(std::string_view text);
std::uint16_t getCursorShape();
// Shows the grid and the cursor now, as before a key is read: for a wait the
// user must see.
void presentNow();
// How many of the 80 columns the terminal shows now, from the first.
int visibleColumns();
void setCursorShape(std::uint16_t shape);
}  // namespace TextScreen

namespace Console {
// Waits for a key: one byte 0..255; a key without a character code gives 0,
// then its scan code on the next call. A key that came right behind an Esc
// (Alt+key, as a terminal sends it) is a key of its own, which nothing acts
// on: it reads as 0, then kUnknownScanCode.
std::uint8_t readKey();
// The same for digit entry, where a key that came right behind an Esc is
// that Esc and then the key: 27 now, the key's own bytes on the next calls.
std::uint8_t readEntryKey();
void writeText(std::string_view text);
void writeInteger(std::int32_t value);
void writeReal(double value);
void setWidth(int n);
void setPrecision(int n);
void setFixed();
// Ends the program with an exit status: the terminal's flushAtExit flushes the
// console output, then ProgramEnded carries the status out to main.
[[noreturn]] void exitProgram(int status);
}  // namespace Console

}  // namespace varnidex
