// The one header that brings in curses, with its wide-character interface.
// Included last by the files of this folder: curses defines macros with
// short names.
#pragma once

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include <curses.h>

namespace varnidex {

// A terminfo string capability of the current terminal, nullptr where it has none.
inline const char* terminfoString(const char* capability) {
  const char* value = tigetstr(capability);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace varnidex
