#include "terminal/text_screen.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

ScreenState state;

// A character the terminal must not be sent raw is shown as '?'.
char32_t printable(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == U'\uFFFD') return U'?';
  return ch;
}

// How a write treats the cells: console output keeps their colours and takes
// byte 8 as one column back; outText paints them in the current colours.
enum class Output : bool { Console, Painted };

// Writes text at the text position.
// A combining mark joins the cell written just before it, up to the marks a
// cell holds; one with no such cell takes a cell of its own.
void writeAtPosition(std::string_view text, Output output) {
  const bool console = output == Output::Console;
  Cell* written = nullptr;
  while (!text.empty()) {
    const char32_t ch = utf8::next(text);
    if (console && ch == U'\b') {
      state.column = std::max(1, state.column - 1);
      written = nullptr;
      continue;
    }
    if (written != nullptr && utf8::isCombiningMark(ch)) {
      const auto free = std::find(written->marks.begin(), written->marks.end(), U'\0');
      if (free != written->marks.end()) *free = ch;
      continue;
    }
    written = nullptr;
    // Nothing wraps: output past column 80 is dropped, so a line never spills
    // onto the rows of other lines.
    if (Grid::contains(state.row, state.column)) {
      Cell& cell = state.grid.cell(state.row, state.column);
      cell.ch = printable(ch);
      cell.marks = {};
      written = &cell;
      if (!console) {
        cell.fg = state.fg;
        cell.bg = state.bg;
        cell.blink = state.blink;
      }
    }
    ++state.column;
  }
}

void writeConsole(std::string_view text) {
  if (state.inSession) {
    writeAtPosition(text, Output::Console);
  } else if (state.terminal != nullptr) {
    state.terminal->writeOutside(text);
  }
}

// A formatted console item, padded on the left to the width set before it.
void writeItem(std::string text) {
  const auto width = static_cast<std::size_t>(std::max(state.width, 0));
  state.width = 0;
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  writeConsole(text);
}

// The next key press: one held back behind an Esc, else the terminal's, once
// the grid and the cursor are shown.
void present() {
  if (!state.inSession) return;
  const CursorState cursor{state.row, std::clamp(state.column, 1, kScreenColumns),
                           state.cursorShape != kHiddenCursor, state.cursorShape,
                           std::exchange(state.cleared, false)};
  state.terminal->present(state.grid, cursor, state.statusCovered.has_value());
}

KeyBytes nextKeyPress() {
  if (state.heldKey) {
    const KeyBytes key = *state.heldKey;
    state.heldKey.reset();
    return key;
  }
  present();
  return state.terminal->readKey();
}

// The next key byte; a key after an Esc is the Esc and then that key where
// escThenKey is set, else a key nothing acts on.
std::uint8_t nextKeyByte(bool escThenKey) {
  if (state.pendingScanCode) {
    state.pendingScanCode = false;
    return state.scanCode;
  }
  // With no terminal there is no key to wait for: Esc ends whatever reads
  // keys (the key loop quits, digit entry ends) instead of spinning.
  if (state.terminal == nullptr && !state.heldKey) return kEsc;
  KeyBytes key = nextKeyPress();
  if (key.escPrefixed) {
    if (escThenKey) {
      key.escPrefixed = false;
      state.heldKey = key;
      return kEsc;
    }
    key = kUnknownKey;
  }
  if (key.extended) {
    state.pendingScanCode = true;
    state.scanCode = key.scanCode;
    return 0;
  }
  return key.character;
}

void resetModeState() {
  state.fg = LightGray;
  state.bg = Black;
  state.blink = false;
  state.row = 1;
  state.column = 1;
}

}  // namespace

ScreenState& screenState() {
  return state;
}

void attachTerminal(Terminal* terminal) {
  state = ScreenState{};
  state.terminal = terminal;
}

namespace TextScreen {

bool setVideoMode(int mode) {
  if (mode == -1) {
    if (state.inSession && state.terminal != nullptr) state.terminal->end();
    state.inSession = false;
  } else if (mode == 3 && !state.inSession && state.terminal != nullptr) {
    state.inSession = state.terminal->begin();
  }
  resetModeState();
  return mode == -1 || state.inSession;
}

bool setVideoModeRows(int mode, int rows) {
  // The grid always has 80 columns and 50 rows; only that mode exists.
  return mode == 3 && rows == kScreenRows && state.inSession;
}

void clearScreen() {
  state.grid.fill(Cell{U' ', state.fg, state.bg, state.blink});
  state.cleared = true;
  state.row = 1;
  state.column = 1;
}

void setTextPosition(int row, int column) {
  state.row = row;
  state.column = column;
}

Position getTextPosition() {
  return {state.row, state.column};
}

void setTextColor(int value) {
  state.fg = static_cast<std::uint8_t>(value & 15);
  state.blink = (value & 16) != 0;
}

void setBackgroundColor(long palette) {
  // DOS colour bits: 1 blue, 2 green, 4 red, from the palette's components.
  const auto on = [palette](int shift) { return ((palette >> shift) & 0xFF) >= 0x15; };
  state.bg = static_cast<std::uint8_t>((on(16) ? 1 : 0) | (on(8) ? 2 : 0) | (on(0) ? 4 : 0));
}

void outText(std::string_view text) {
  writeAtPosition(text, Output::Painted);
}

void presentNow() {
  present();
}

int visibleColumns() {
  const int columns = state.terminal != nullptr ? state.terminal->columnCount() : kScreenColumns;
  return std::clamp(columns, 1, kScreenColumns);
}

std::uint16_t getCursorShape() {
  return state.cursorShape;
}

void setCursorShape(std::uint16_t shape) {
  state.cursorShape = shape;
}

}  // namespace TextScreen

namespace Console {

std::uint8_t readKey() {
  return nextKeyByte(false);
}

std::uint8_t readEntryKey() {
  return nextKeyByte(true);
}

void writeText(std::string_view text) {
  writeItem(std::string(text));
}

void writeInteger(std::int32_t value) {
  writeItem(std::to_string(value));
}

// Always with a decimal point: the locale the program runs in must not turn
// 1.20 into 1,20.
void writeReal(double value) {
  // The longest text setPrecision allows: 309 digits of the largest double,
  // the point and 60 decimals.
  char buffer[512];
  const auto format = state.fixed ? std::chars_format::fixed : std::chars_format::general;
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, format, state.precision).ptr;
  writeItem(std::string(buffer, end));
}

void setWidth(int n) {
  state.width = n;
}

void setPrecision(int n) {
  // Bounded so that any double in fixed notation fits writeReal's buffer.
  state.precision = std::clamp(n, 0, 60);
}

void setFixed() {
  state.fixed = true;
}

void exitProgram(int status) {
  if (state.terminal != nullptr) state.terminal->flushAtExit(status);
  throw ProgramEnded{status};
}

}  // namespace Console

}  // namespace varnidex
