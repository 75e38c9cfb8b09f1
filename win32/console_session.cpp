// Starting and ending the console session, drawing into the program's screen
// buffer, and the ConsoleTerminal itself.
#include "win32/console_session.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "win32/console_keys.hpp"

namespace varnidex {

namespace {

// Outside the 80x50 screen the console is blank, grey on black like the screen.
constexpr WORD kOutsideAttributes = LightGray;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// A console cell holds one UTF-16 unit: a character with combining marks is
// shown composed where Unicode has it as one character, else without them.
char32_t composed(const Cell& cell) {
  if (cell.marks[0] == 0 || cell.ch > 0xFFFF) return cell.ch;
  std::wstring cluster(1, static_cast<wchar_t>(cell.ch));
  for (const char32_t mark : cell.marks) {
    if (mark == 0) break;
    if (mark > 0xFFFF) return cell.ch;
    cluster += static_cast<wchar_t>(mark);
  }
  wchar_t result[8];
  const int length =
      NormalizeString(NormalizationC, cluster.c_str(), static_cast<int>(cluster.size()), result, 8);
  return length == 1 ? static_cast<char32_t>(result[0]) : cell.ch;
}

CHAR_INFO charInfo(const Cell& cell) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(consoleCharacter(composed(cell)));
  // A console attribute is the DOS colour byte; blinking it does not know.
  info.Attributes = static_cast<WORD>((cell.fg & 15) | ((cell.bg & 15) << 4));
  return info;
}

bool sameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

// The part of the buffer the user sees. In a console window smaller than its
// buffer, drawing by the buffer would hide the title or the key help.
ConsoleRect windowOf(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) {
    return ConsoleRect{0, 0, kScreenColumns - 1, kScreenRows - 1};
  }
  const SMALL_RECT& window = info.srWindow;
  return visibleArea(info.dwSize.X, info.dwSize.Y,
                     ConsoleRect{window.Left, window.Top, window.Right, window.Bottom});
}

// Makes the buffer and its window 80x50 where the console can show that
// much. Where the window does not follow (Windows Terminal's window is the
// terminal's own), the buffer and the window go back as they were: a buffer
// never holds more than the window shows because of the program. The
// screen is drawn in the window in any case.
void fitScreen(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (!GetConsoleScreenBufferInfo(buffer, &before)) return;
  const COORD largest = GetLargestConsoleWindowSize(buffer);
  if (largest.X < kScreenColumns || largest.Y < kScreenRows) return;
  // A window may never be larger than its buffer: shrink it first if need be.
  const SHORT width = static_cast<SHORT>(before.srWindow.Right - before.srWindow.Left + 1);
  const SHORT height = static_cast<SHORT>(before.srWindow.Bottom - before.srWindow.Top + 1);
  const SMALL_RECT smaller{0, 0, static_cast<SHORT>(std::min<int>(width, kScreenColumns) - 1),
                           static_cast<SHORT>(std::min<int>(height, kScreenRows) - 1)};
  SetConsoleWindowInfo(buffer, TRUE, &smaller);
  SetConsoleScreenBufferSize(buffer, COORD{kScreenColumns, kScreenRows});
  const SMALL_RECT whole{0, 0, kScreenColumns - 1, kScreenRows - 1};
  SetConsoleWindowInfo(buffer, TRUE, &whole);
  const ConsoleRect shown = windowOf(buffer);
  if (widthOf(shown) == kScreenColumns && heightOf(shown) == kScreenRows) return;
  SetConsoleWindowInfo(buffer, TRUE, &smaller);
  SetConsoleScreenBufferSize(buffer, before.dwSize);
  SetConsoleWindowInfo(buffer, TRUE, &before.srWindow);
}

}  // namespace

bool ConsoleTerminal::Session::start() {
  if (active) return true;
  input = GetStdHandle(STD_INPUT_HANDLE);
  userBuffer = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!isConsole(input) || !isConsole(userBuffer)) return false;
  buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return false;
  fitScreen(buffer);
  GetConsoleMode(input, &userInputMode);
  // Keys one by one without echo; Ctrl-C stays a control event; size changes
  // arrive as records.
  SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  installControlHandler();
  if (!SetConsoleActiveScreenBuffer(buffer)) {
    removeControlHandler();
    SetConsoleMode(input, userInputMode);
    CloseHandle(buffer);
    buffer = INVALID_HANDLE_VALUE;
    return false;
  }
  active = true;
  cursorShown = false;
  forgetShown();
  if (presented) draw();
  return true;
}

void ConsoleTerminal::Session::stop() {
  if (!active) return;
  SetConsoleActiveScreenBuffer(userBuffer);
  SetConsoleMode(input, userInputMode);
  CloseHandle(buffer);
  buffer = INVALID_HANDLE_VALUE;
  active = false;
  removeControlHandler();
  consoleRestored();
}

void ConsoleTerminal::Session::forgetShown() {
  shown.clear();
}

bool ConsoleTerminal::Session::areaChanged() const {
  return windowOf(buffer) != area;
}

void ConsoleTerminal::Session::draw() {
  const ConsoleRect now = windowOf(buffer);
  const int columns = widthOf(now);
  const int rows = heightOf(now);
  if (now != area || shown.empty()) {
    area = now;
    CHAR_INFO unknown{};
    unknown.Attributes = 0xFFFF;  // no cell is ever given this
    shown.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), unknown);
  }
  const Viewport from = std::exchange(cursor.fromTop, false) ? Viewport{} : viewport;
  viewport = from.follow(rows, columns, cursor.row, cursor.column, statusShown);
  CHAR_INFO outside{};
  outside.Char.UnicodeChar = L' ';
  outside.Attributes = kOutsideAttributes;
  std::vector<CHAR_INFO> line(static_cast<std::size_t>(columns));
  for (int y = 0; y < rows; ++y) {
    const int row = viewport.rowAt(y);
    for (int x = 0; x < columns; ++x) {
      const int column = row != 0 ? viewport.columnAt(row, x) : 0;
      line[static_cast<std::size_t>(x)] = column != 0 ? charInfo(grid.cell(row, column)) : outside;
    }
    CHAR_INFO* have = &shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns)];
    if (std::equal(line.begin(), line.end(), have, sameCell)) continue;
    SMALL_RECT region{static_cast<SHORT>(area.left), static_cast<SHORT>(area.top + y),
                      static_cast<SHORT>(area.right), static_cast<SHORT>(area.top + y)};
    WriteConsoleOutputW(buffer, line.data(), COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0},
                        &region);
    std::copy(line.begin(), line.end(), have);
  }
  const CONSOLE_CURSOR_INFO wanted{cursorSize(cursor.shape), cursor.visible ? TRUE : FALSE};
  if (!cursorShown || wanted.dwSize != cursorInfo.dwSize ||
      wanted.bVisible != cursorInfo.bVisible) {
    SetConsoleCursorInfo(buffer, &wanted);
    cursorInfo = wanted;
    cursorShown = true;
  }
  const int row = std::clamp(cursor.row, 1, kScreenRows);
  const int y = std::max(viewport.lineOf(row), 0);
  const int x = std::clamp(cursor.column - 1 - viewport.columnOffsetOf(row), 0, columns - 1);
  SetConsoleCursorPosition(
      buffer, COORD{static_cast<SHORT>(area.left + x), static_cast<SHORT>(area.top + y)});
}

ConsoleTerminal::ConsoleTerminal() : session_(std::make_unique<Session>()) {}

ConsoleTerminal::~ConsoleTerminal() {
  session_->stop();
}

bool ConsoleTerminal::usable(std::string& why) {
  if (!isConsole(GetStdHandle(STD_INPUT_HANDLE))) {
    why = "varnidex: standard input is not a console";
    return false;
  }
  if (!isConsole(GetStdHandle(STD_OUTPUT_HANDLE))) {
    why = "varnidex: standard output is not a console";
    return false;
  }
  return true;
}

bool ConsoleTerminal::begin() {
  return session_->start();
}

void ConsoleTerminal::end() {
  session_->stop();
}

void ConsoleTerminal::present(const Grid& grid, const CursorState& cursor, bool statusShown) {
  session_->grid = grid;
  session_->cursor = cursor;
  session_->statusShown = statusShown;
  session_->presented = true;
  if (session_->active) session_->draw();
}

int ConsoleTerminal::columnCount() const {
  if (!session_->active) return kScreenColumns;
  return std::clamp(widthOf(windowOf(session_->buffer)), 1, kScreenColumns);
}

KeyBytes ConsoleTerminal::readKey() {
  return session_->readKey();
}

void ConsoleTerminal::writeOutside(std::string_view text) {
  std::fflush(stdout);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (isConsole(out)) {
    // The console takes UTF-16 whatever its code page; a new line is CR LF there.
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, converted.data(), length);
    std::wstring wide;
    for (const wchar_t ch : converted) {
      if (ch == L'\n') wide += L'\r';
      wide += ch;
    }
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

void ConsoleTerminal::flushAtExit(int) {
  std::fflush(stdout);
}

}  // namespace varnidex
