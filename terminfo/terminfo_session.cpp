// Starting and ending the session on the terminal, and the TerminfoTerminal itself.
#include "terminfo/terminfo_session.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminfo/terminfo_api.hpp"
#include "terminfo/terminfo_terminal.hpp"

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

// The terminal's size from the kernel, which is current even when a resize
// signal went to a stopped program; its description's where the kernel does
// not know.
void terminalSize(int& lines, int& columns) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    lines = size.ws_row;
    columns = size.ws_col;
    return;
  }
  lines = terminfo::number("lines") > 0 ? terminfo::number("lines") : 24;
  columns = terminfo::number("cols") > 0 ? terminfo::number("cols") : kScreenColumns;
}

}  // namespace

bool TerminfoTerminal::Session::begin() {
  if (active) return true;
  // Ours first, before the terminal is changed.
  signals.install();
  if (!loaded) {
    if (terminfo::load(nullptr, STDOUT_FILENO) != terminfo::Loaded::Ok) {
      signals.restore();
      return false;
    }
    capabilities = TerminalCapabilities::current();
    if (capabilities.cursorAddress.empty()) {
      terminfo::unload();
      signals.restore();
      return false;
    }
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // NO_COLOR counts when it is set and not empty, as its convention says.
    const char* noColour = std::getenv("NO_COLOR");
    const bool colour = noColour == nullptr || *noColour == '\0';
    renderer.configure(capabilities, colour, utf8);
    learnTerminalKeys();
    loaded = true;
  }
  if (::tcgetattr(STDIN_FILENO, &shellModes) != 0) {
    signals.restore();
    return false;
  }
  // Each key as it is typed, not echoed, Enter as a carriage return; the
  // keys that signal (Ctrl-C, Ctrl-Z) still do. A line feed written is a
  // line feed: the renderer moves down with it.
  programModes = shellModes;
  programModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  programModes.c_iflag &= static_cast<tcflag_t>(~ICRNL);
  programModes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  programModes.c_cc[VMIN] = 1;
  programModes.c_cc[VTIME] = 0;
  active = true;
  enterProgramModes();
  std::string& out = renderer.output();
  out += capabilities.alternateOn;
  out += capabilities.keypadOn;
  repaint();
  return true;
}

void TerminfoTerminal::Session::enterProgramModes() {
  while (::tcsetattr(STDIN_FILENO, TCSADRAIN, &programModes) != 0 && errno == EINTR) {
  }
}

void TerminfoTerminal::Session::end() {
  if (!active) return;
  renderer.leave();
  std::string& out = renderer.output();
  out += capabilities.alternateOff;
  out += capabilities.keypadOff;
  flush();
  while (::tcsetattr(STDIN_FILENO, TCSADRAIN, &shellModes) != 0 && errno == EINTR) {
  }
  signals.restore();
  active = false;
}

void TerminfoTerminal::Session::draw() {
  int lines = 0;
  int columns = 0;
  terminalSize(lines, columns);
  renderer.draw(lines, columns);
  flush();
}

void TerminfoTerminal::Session::repaint() {
  renderer.forget();
  draw();
}

void TerminfoTerminal::Session::flush() {
  std::fflush(stdout);
  std::string& out = renderer.output();
  std::size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, out.data() + sent, out.size() - sent);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EAGAIN) {
      pollfd wait{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&wait, 1, 1000);
    } else if (wrote == 0 || errno != EINTR) {
      // The terminal is gone: reading from it says so next.
      break;
    }
  }
  out.clear();
}

TerminfoTerminal::TerminfoTerminal() : session_(std::make_unique<Session>()) {}

TerminfoTerminal::~TerminfoTerminal() {
  session_->end();
}

bool TerminfoTerminal::usable(std::string& why) {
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
  switch (terminfo::load(type, STDOUT_FILENO)) {
    case terminfo::Loaded::Ok:
      break;
    case terminfo::Loaded::NoDatabase:
      why = "varnidex: the terminal database cannot be found";
      return false;
    case terminfo::Loaded::NotFullScreen:
      why = "varnidex: terminal type '" + printableName(type) + "' cannot show a full screen";
      return false;
    case terminfo::Loaded::UnknownType:
      why = "varnidex: unknown terminal type '" + printableName(type) + "'";
      return false;
  }
  const bool addressable = terminfo::string("cup") != nullptr;
  terminfo::unload();
  if (!addressable) {
    why = "varnidex: terminal type '" + printableName(type) + "' cannot move the cursor";
    return false;
  }
  return true;
}

bool TerminfoTerminal::begin() {
  return session_->begin();
}

void TerminfoTerminal::end() {
  session_->end();
}

void TerminfoTerminal::present(const Grid& grid, const CursorState& cursor, bool statusShown) {
  session_->renderer.update(grid, cursor, statusShown);
  if (session_->active) session_->draw();
}

int TerminfoTerminal::columnCount() const {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kScreenColumns;
}

KeyBytes TerminfoTerminal::readKey() {
  return session_->readKey();
}

void TerminfoTerminal::writeOutside(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void TerminfoTerminal::flushAtExit(int /*status*/) {
  std::fflush(stdout);
}

}  // namespace varnidex
