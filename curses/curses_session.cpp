// Starting and ending the curses session, and the CursesTerminal itself.
#include "curses/curses_session.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "curses/curses_terminal.hpp"

// Last: curses, then term.h, which defines many short lower-case macros.
// clang-format off
#include "curses/curses_api.hpp"
#include <term.h>
// clang-format on

namespace varnidex {

namespace {

// A terminal type as it may be shown in a message.
std::string printableName(const char* name) {
  std::string shown;
  for (const char* p = name; *p != '\0' && shown.size() < 64; ++p) {
    shown += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  }
  return shown;
}

}  // namespace

bool CursesTerminal::Session::begin() {
  if (active) return true;
  // Ours first, so that curses installs none of its own.
  signals.install();
  if (curses == nullptr) {
    curses = newterm(nullptr, stdout, stdin);
    if (curses == nullptr) {
      signals.restore();
      return false;
    }
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    typeahead(-1);  // updates are never cut short: we read the input ourselves
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const bool colour = has_colors() && std::getenv("NO_COLOR") == nullptr && start_color() == OK;
    renderer.configure(colour, utf8);
    learnTerminalKeys();
  }
  // After endwin, the next update enters the program's modes and the
  // alternate screen again.
  active = true;
  renderer.restart();
  // endwin turned the keypad's transmit mode off; only reading through curses
  // would turn it on again.
  keypad(stdscr, TRUE);
  return true;
}

void CursesTerminal::Session::end() {
  if (!active) return;
  endwin();
  signals.restore();
  active = false;
}

CursesTerminal::CursesTerminal() : session_(std::make_unique<Session>()) {}

CursesTerminal::~CursesTerminal() {
  session_->end();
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
  return session_->begin();
}

void CursesTerminal::end() {
  session_->end();
}

void CursesTerminal::present(const Grid& grid, const CursorState& cursor, bool statusShown) {
  session_->renderer.update(grid, cursor, statusShown);
  if (session_->active) session_->renderer.draw();
}

// From the kernel, as the renderer takes it: current even before curses has seen a resize.
int CursesTerminal::columnCount() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return session_->active && COLS > 0 ? COLS : kScreenColumns;
}

KeyBytes CursesTerminal::readKey() {
  return session_->readKey();
}

void CursesTerminal::writeOutside(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void CursesTerminal::flushAtExit(int /*status*/) {
  std::fflush(stdout);
}

}  // namespace varnidex
