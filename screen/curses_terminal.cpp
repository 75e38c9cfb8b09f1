#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include "screen/curses_terminal.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "screen/key_parser.hpp"
#include "screen/signal_relay.hpp"
#include "screen/viewport.hpp"

// Last: term.h defines many short lower-case macros.
#include <curses.h>
#include <term.h>

namespace varnidex {

namespace {

using Clock = std::chrono::steady_clock;

// DOS colour numbers 0..7 as curses colours.
constexpr std::array<short, 8> kCursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Outside the 80x50 screen the terminal is blank, black like the screen.
constexpr Cell kOutside{U' ', 7, 0, false};
// What no cell ever holds: marks a terminal cell whose content is not known.
constexpr Cell kUnknownCell{char32_t{0x110000}, 0, 0, false};

// The terminfo capabilities of the keys the parser should also know.
struct TerminfoKey {
  const char* capability;
  KeyBytes key;
};
constexpr std::array kTerminfoKeys{
    TerminfoKey{"kcuu1", extendedKey(ScanCode::Up)},
    TerminfoKey{"kcud1", extendedKey(ScanCode::Down)},
    TerminfoKey{"kcub1", extendedKey(ScanCode::Left)},
    TerminfoKey{"kcuf1", extendedKey(ScanCode::Right)},
    TerminfoKey{"khome", extendedKey(ScanCode::Home)},
    TerminfoKey{"kend", extendedKey(ScanCode::End)},
    TerminfoKey{"kpp", extendedKey(ScanCode::PgUp)},
    TerminfoKey{"knp", extendedKey(ScanCode::PgDn)},
    TerminfoKey{"kich1", extendedKey(ScanCode::Ins)},
    TerminfoKey{"kdch1", extendedKey(ScanCode::Del)},
    TerminfoKey{"kbs", characterKey('\b')},
    TerminfoKey{"kf1", extendedKey(ScanCode::F1)},
    TerminfoKey{"kf2", extendedKey(ScanCode::F2)},
    TerminfoKey{"kf3", extendedKey(ScanCode::F3)},
    TerminfoKey{"kf4", extendedKey(ScanCode::F4)},
    TerminfoKey{"kf5", extendedKey(ScanCode::F5)},
    TerminfoKey{"kf6", extendedKey(ScanCode::F6)},
    TerminfoKey{"kf7", extendedKey(ScanCode::F7)},
    TerminfoKey{"kf8", extendedKey(ScanCode::F8)},
    TerminfoKey{"kf9", extendedKey(ScanCode::F9)},
    TerminfoKey{"kf10", extendedKey(ScanCode::F10)},
    TerminfoKey{"kf11", extendedKey(ScanCode::F11)},
    TerminfoKey{"kf12", extendedKey(ScanCode::F12)},
};

const char* terminfoString(const char* capability) {
  const char* value = tigetstr(capability);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// The Esc wait in milliseconds: ESCDELAY read as ncurses reads it, else 100.
int escapeDelay() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return 100;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 0);
  if (errno != 0 || *end != '\0' || value < 0 || value > INT_MAX) return 100;
  return static_cast<int>(value);
}

// A terminal type as it may be shown in a message.
std::string printableName(const char* name) {
  std::string shown;
  for (const char* p = name; *p != '\0' && shown.size() < 64; ++p) {
    shown += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  }
  return shown;
}

bool statusRowUsed(const Grid& grid) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (grid.cell(kStatusRow, column).ch != U' ') return true;
  }
  return false;
}

bool sameRow(const Cell* a, const Cell* b) {
  // Equal bytes are equal cells; unequal bytes may differ only in padding.
  if (std::memcmp(a, b, sizeof(Cell) * kScreenColumns) == 0) return true;
  return std::equal(a, a + kScreenColumns, b);
}

}  // namespace

// Everything of a session: the curses screen, what the terminal shows, input.
struct CursesTerminal::Session {
  SCREEN* screen = nullptr;
  bool active = false;
  bool colour = false;
  bool utf8 = false;
  int escDelay = 100;
  std::array<short, 256> pairs{};  // by curses foreground * 16 + background; 0: none yet
  short nextPair = 1;
  int cursorVisibility = -1;

  Grid lastGrid;
  CursorState lastCursor;
  bool presented = false;
  bool statusRowInUse = false;
  std::array<bool, kScreenRows + 1> dirtyRows{};  // rows of lastGrid changed since the last draw
  bool redrawAll = true;  // every terminal line is to be compared with what it was given
  Viewport viewport;
  std::vector<Cell> shown;  // what each terminal cell was last given
  // What curses' pair 0 is. ncurses ends every update by going back to pair 0
  // and plain attributes, so the colour most cells have is best made pair 0:
  // changing such a cell then costs no colour change before and no reset after.
  short zeroForeground = COLOR_WHITE;
  short zeroBackground = COLOR_BLACK;

  KeyParser parser;
  SignalRelay signals;
  Clock::time_point escDeadline;

  bool start();
  void configure();
  void syncSize();
  void forgetShown();
  void draw();
  void drawLine(int line, int row);
  bool scrollTo(const Viewport& next, int& exposedFirst, int& exposedEnd);
  void choosePairZero();
  void repaint();
  void put(int line, int column, const Cell& cell);
  short cursesColour(int dos) const;
  short pairFor(short foreground, short background);
  wchar_t character(char32_t ch) const;
  void handleSignals();
  void suspend();
  [[noreturn]] void dieBy(int signal);
  void stop();
};

bool CursesTerminal::Session::start() {
  if (active) return true;
  // Ours first, so that curses installs none of its own.
  signals.install();
  if (screen == nullptr) {
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
      signals.restore();
      return false;
    }
    configure();
  }
  // After endwin, the next update enters the program's modes and the
  // alternate screen again.
  active = true;
  cursorVisibility = -1;
  syncSize();
  forgetShown();
  clearok(curscr, TRUE);
  if (presented) {
    draw();
  } else {
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
  // endwin turned the keypad's transmit mode off; only reading through curses
  // would turn it on again.
  keypad(stdscr, TRUE);
  return true;
}

void CursesTerminal::Session::configure() {
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  typeahead(-1);  // updates are never cut short: we read the input ourselves
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  escDelay = escapeDelay();
  colour = has_colors() && std::getenv("NO_COLOR") == nullptr && start_color() == OK;
  for (const TerminfoKey& entry : kTerminfoKeys) {
    if (const char* bytes = terminfoString(entry.capability)) parser.addSequence(bytes, entry.key);
  }
}

void CursesTerminal::Session::stop() {
  if (!active) return;
  endwin();
  signals.restore();
  active = false;
}

// Takes the terminal's size from the kernel, which is current even when a
// resize signal went to a stopped program.
void CursesTerminal::Session::syncSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    forgetShown();
  }
  if (shown.size() != static_cast<std::size_t>(LINES) * static_cast<std::size_t>(COLS)) {
    forgetShown();
  }
}

void CursesTerminal::Session::forgetShown() {
  shown.assign(
      static_cast<std::size_t>(std::max(LINES, 0)) * static_cast<std::size_t>(std::max(COLS, 0)),
      kUnknownCell);
  redrawAll = true;
}

short CursesTerminal::Session::cursesColour(int dos) const {
  const short base = kCursesColour[static_cast<std::size_t>(dos & 7)];
  return static_cast<short>(base + ((dos & 15) >= 8 && COLORS >= 16 ? 8 : 0));
}

short CursesTerminal::Session::pairFor(short foreground, short background) {
  if (foreground == zeroForeground && background == zeroBackground) return 0;
  short& pair = pairs[static_cast<std::size_t>(foreground * 16 + background)];
  if (pair == 0 && nextPair < COLOR_PAIRS && nextPair < SHRT_MAX &&
      init_pair(nextPair, foreground, background) == OK) {
    pair = nextPair++;
  }
  return pair;
}

wchar_t CursesTerminal::Session::character(char32_t ch) const {
  if (ch < 0x80) return (ch < 0x20 || ch == 0x7F) ? L'?' : static_cast<wchar_t>(ch);
  if (!utf8 || ch > 0x10FFFF) return L'?';
  const auto wide = static_cast<wchar_t>(ch);
  return wcwidth(wide) == 1 ? wide : L'?';
}

void CursesTerminal::Session::put(int line, int column, const Cell& cell) {
  attr_t attributes = cell.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  const int fg = cell.fg & 15;
  const int bg = cell.bg & 15;
  if (colour) {
    if (fg >= 8 && COLORS < 16) attributes |= A_BOLD;
    pair = pairFor(cursesColour(fg), cursesColour(bg));
  } else if (bg != 0) {
    attributes |= A_REVERSE;
  }
  // The character with its combining marks, which the terminal draws over it
  // in the same cell. A letter the terminal cannot show whole, mark and all,
  // is one '?', as the same letter stored composed would be.
  std::array<wchar_t, kMarksPerCell + 2> text{character(cell.ch)};
  for (std::size_t i = 0; i < kMarksPerCell && cell.marks[i] != 0; ++i) {
    const auto mark = static_cast<wchar_t>(cell.marks[i]);
    const bool drawable = utf8 && cell.marks[i] <= 0x10FFFF && wcwidth(mark) == 0;
    if (!drawable || text[0] != static_cast<wchar_t>(cell.ch)) {
      text = {L'?'};
      break;
    }
    text[i + 1] = mark;
  }
  cchar_t shape;
  setcchar(&shape, text.data(), attributes, pair, nullptr);
  // The bottom right cell reports an error (the cursor cannot wrap) yet is drawn.
  mvwadd_wch(stdscr, line, column, &shape);
}

// Gives curses the cells of one terminal line that differ from what it was
// given before.
void CursesTerminal::Session::drawLine(int line, int row) {
  Cell* have = &shown[static_cast<std::size_t>(line) * static_cast<std::size_t>(COLS)];
  int column = 0;
  if (row != 0) {
    const int offset = viewport.columnOffsetOf(row);
    const int visible = std::clamp(kScreenColumns - offset, 0, COLS);
    const Cell* wanted = &lastGrid.cell(row, offset + 1);
    for (; column < visible; ++column) {
      if (have[column] == wanted[column]) continue;
      have[column] = wanted[column];
      put(line, column, wanted[column]);
    }
  }
  for (; column < COLS; ++column) {
    if (have[column] == kOutside) continue;
    have[column] = kOutside;
    put(line, column, kOutside);
  }
}

// Makes pair 0 the colours of most of the cells about to be shown. Changing
// it makes ncurses send again every cell drawn in it, so this is done only
// when most of the terminal is redrawn anyway.
void CursesTerminal::Session::choosePairZero() {
  std::array<int, 256> uses{};  // by DOS foreground * 16 + background
  for (int line = 0; line < LINES; ++line) {
    const int row = viewport.rowAt(line);
    int column = 0;
    if (row != 0) {
      const int offset = viewport.columnOffsetOf(row);
      const int visible = std::clamp(kScreenColumns - offset, 0, COLS);
      const Cell* cell = &lastGrid.cell(row, offset + 1);
      for (; column < visible; ++column, ++cell) {
        ++uses[static_cast<std::size_t>((cell->fg & 15) * 16 + (cell->bg & 15))];
      }
    }
    uses[static_cast<std::size_t>(kOutside.fg * 16 + kOutside.bg)] += COLS - column;
  }
  std::array<int, 256> byPair{};  // by curses foreground * 16 + background
  for (std::size_t dos = 0; dos < uses.size(); ++dos) {
    const int fg = static_cast<int>(dos / 16);
    const int bg = static_cast<int>(dos % 16);
    byPair[static_cast<std::size_t>(cursesColour(fg) * 16 + cursesColour(bg))] += uses[dos];
  }
  const auto best =
      static_cast<int>(std::max_element(byPair.begin(), byPair.end()) - byPair.begin());
  const auto foreground = static_cast<short>(best / 16);
  const auto background = static_cast<short>(best % 16);
  if (foreground == zeroForeground && background == zeroBackground) return;
  if (assume_default_colors(foreground, background) != OK) return;
  zeroForeground = foreground;
  zeroBackground = background;
  forgetShown();
}

// Where the view only moves up or down, moves what the terminal lines were
// given along with it, in curses' window too, so that only the lines coming
// into view are given anew (ncurses finds the scroll for the terminal itself).
// The exposed lines are [exposedFirst, exposedEnd).
bool CursesTerminal::Session::scrollTo(const Viewport& next, int& exposedFirst, int& exposedEnd) {
  Viewport unmoved = next;
  unmoved.rowOffset = viewport.rowOffset;
  if (!(unmoved == viewport)) return false;
  // The viewport's sizes are LINES and COLS (term.h takes their names).
  const int viewLines = next.statusLine ? LINES - 1 : LINES;
  const int shift = next.rowOffset - viewport.rowOffset;
  if (shift == 0 || std::abs(shift) >= viewLines) return false;
  // Only for the scroll: a window that may scroll would scroll when its
  // bottom right cell is written.
  scrollok(stdscr, TRUE);
  wsetscrreg(stdscr, 0, viewLines - 1);
  const bool scrolled = wscrl(stdscr, shift) == OK;
  wsetscrreg(stdscr, 0, LINES - 1);
  scrollok(stdscr, FALSE);
  if (!scrolled) return false;
  const auto width = static_cast<std::ptrdiff_t>(COLS);
  const auto first = shown.begin();
  const auto last = first + viewLines * width;
  if (shift > 0) {
    std::copy(first + shift * width, last, first);
    exposedFirst = viewLines - shift;
  } else {
    std::copy_backward(first, last + shift * width, last);
    exposedFirst = 0;
  }
  exposedEnd = exposedFirst + std::abs(shift);
  std::fill(first + exposedFirst * width, first + exposedEnd * width, kUnknownCell);
  return true;
}

void CursesTerminal::Session::draw() {
  syncSize();
  const Viewport next =
      viewport.follow(LINES, COLS, lastCursor.row, lastCursor.column, statusRowInUse);
  int exposedFirst = 0;
  int exposedEnd = 0;
  if (!(next == viewport) && !redrawAll && !scrollTo(next, exposedFirst, exposedEnd)) {
    redrawAll = true;
  }
  viewport = next;
  if (!redrawAll) {
    int changed = 0;
    for (int line = 0; line < LINES; ++line) {
      const int row = viewport.rowAt(line);
      if (row != 0 && dirtyRows[static_cast<std::size_t>(row)]) ++changed;
    }
    if (changed * 2 > LINES) redrawAll = true;
  }
  if (redrawAll && colour) choosePairZero();
  for (int line = 0; line < LINES; ++line) {
    const int row = viewport.rowAt(line);
    if (redrawAll || (line >= exposedFirst && line < exposedEnd) ||
        (row != 0 && dirtyRows[static_cast<std::size_t>(row)])) {
      drawLine(line, row);
    }
  }
  dirtyRows.fill(false);
  redrawAll = false;
  const int visibility = lastCursor.visible ? 1 : 0;
  if (visibility != cursorVisibility) {
    curs_set(visibility);
    cursorVisibility = visibility;
  }
  const int cursorRow = std::clamp(lastCursor.row, 1, kScreenRows);
  int line = viewport.lineOf(cursorRow);
  if (line < 0) line = 0;
  const int column =
      std::clamp(lastCursor.column - 1 - viewport.columnOffsetOf(cursorRow), 0, COLS - 1);
  wmove(stdscr, line, column);
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::Session::repaint() {
  clearok(curscr, TRUE);
  if (presented) {
    draw();
  } else {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void CursesTerminal::Session::dieBy(int signal) {
  stop();
  std::fflush(stdout);
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

void CursesTerminal::Session::suspend() {
  const bool wasActive = active;
  stop();
  struct sigaction stopping {};
  struct sigaction previous {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  sigaction(SIGTSTP, &stopping, &previous);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &previous, nullptr);
  if (wasActive) start();
}

void CursesTerminal::Session::handleSignals() {
  for (const int signal : signals.takeArrived()) {
    switch (signal) {
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:
        // Stopped by someone else: the shell may have changed the modes.
        if (active) {
          reset_prog_mode();
          repaint();
        }
        break;
      case SIGWINCH:
        if (active) repaint();
        break;
      default:
        dieBy(signal);
    }
  }
}

CursesTerminal::CursesTerminal() : session_(std::make_unique<Session>()) {}

CursesTerminal::~CursesTerminal() {
  session_->stop();
}

bool CursesTerminal::usable(std::string& why) {
  if (::isatty(STDIN_FILENO) == 0) {
    why = "varnidex: standard input is not a terminal";
    return false;
  }
  if (::isatty(STDOUT_FILENO) == 0) {
    why = "varnidex: standard output is not a terminal";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why = "varnidex: the TERM environment variable is not set";
    return false;
  }
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    why = error < 0 ? "varnidex: the terminal database cannot be found"
          : error > 0
              ? "varnidex: terminal type '" + printableName(type) + "' cannot show a full screen"
              : "varnidex: unknown terminal type '" + printableName(type) + "'";
    return false;
  }
  const bool addressable = terminfoString("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) {
    why = "varnidex: terminal type '" + printableName(type) + "' cannot move the cursor";
    return false;
  }
  return true;
}

bool CursesTerminal::begin() {
  return session_->start();
}

void CursesTerminal::end() {
  session_->stop();
}

void CursesTerminal::present(const Grid& grid, const CursorState& cursor) {
  Session& s = *session_;
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* from = &grid.cell(row, 1);
    Cell* to = &s.lastGrid.cell(row, 1);
    if (sameRow(from, to)) continue;
    std::copy_n(from, kScreenColumns, to);
    s.dirtyRows[static_cast<std::size_t>(row)] = true;
  }
  if (s.dirtyRows[kStatusRow]) s.statusRowInUse = statusRowUsed(s.lastGrid);
  s.lastCursor = cursor;
  s.presented = true;
  if (s.active) s.draw();
}

// From the kernel, as syncSize takes it: current even before curses has seen a resize.
int CursesTerminal::columnCount() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return session_->active && COLS > 0 ? COLS : kScreenColumns;
}

KeyBytes CursesTerminal::readKey() {
  Session& s = *session_;
  for (;;) {
    if (const auto key = s.parser.next()) {
      if (!key->extended && key->first == '\f') {
        if (s.active) s.repaint();
        continue;
      }
      return *key;
    }
    int timeout = -1;
    if (s.parser.pending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(s.escDeadline - Clock::now());
      timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
    }
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {s.signals.wakeDescriptor(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, timeout);
    if (ready < 0 && errno != EINTR) s.dieBy(SIGHUP);
    s.handleSignals();
    if (ready == 0) {
      s.parser.expire();
      continue;
    }
    if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      char bytes[256];
      const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (got > 0) {
        s.parser.feed(std::string_view(bytes, static_cast<std::size_t>(got)));
        s.escDeadline = Clock::now() + std::chrono::milliseconds(s.escDelay);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up.
        s.dieBy(SIGHUP);
      }
    }
  }
}

void CursesTerminal::writeOutside(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void CursesTerminal::endProgram(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace varnidex
