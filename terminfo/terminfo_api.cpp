// The terminfo database through ncurses' low-level library (tinfo): nothing of
// curses' screens and windows.
#include "terminfo/terminfo_api.hpp"

#include <cstring>

// Last: term.h defines many short lower-case macros.
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace varnidex::terminfo {

namespace {

// Where tputs appends what it puts out.
std::string* padded = nullptr;

int putByte(int byte) {
  padded->push_back(static_cast<char>(byte));
  return byte;
}

}  // namespace

Loaded load(const char* type, int fd) {
  unload();
  int error = 0;
  if (setupterm(type, fd, &error) == OK) return Loaded::Ok;
  return error < 0 ? Loaded::NoDatabase : error > 0 ? Loaded::NotFullScreen : Loaded::UnknownType;
}

void unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

const char* string(const char* capability) {
  if (cur_term == nullptr) return nullptr;
  const char* value = tigetstr(capability);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

bool flag(const char* capability) {
  return cur_term != nullptr && tigetflag(capability) > 0;
}

int number(const char* capability) {
  if (cur_term == nullptr) return -1;
  const int value = tigetnum(capability);
  return value >= 0 ? value : -1;
}

std::string format(const char* string, int first, int second) {
  if (string == nullptr) return {};
  const char* filled = std::strchr(string, '%') != nullptr ? tiparm(string, first, second) : string;
  if (filled == nullptr) return {};
  std::string bytes;
  if (std::strstr(filled, "$<") == nullptr) {
    bytes = filled;
  } else {
    // Padding: tputs knows the terminal's speed and whether it needs any.
    padded = &bytes;
    tputs(filled, 1, putByte);
    padded = nullptr;
  }
  return bytes;
}

std::string plain(const char* capability) {
  return format(string(capability));
}

}  // namespace varnidex::terminfo
