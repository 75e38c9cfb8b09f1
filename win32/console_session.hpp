// The state of a ConsoleTerminal: the console handles, what the program's
// screen buffer shows, and the keys read ahead. Private to this folder.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

#include "terminal/viewport.hpp"
#include "win32/console_keys.hpp"
#include "win32/console_terminal.hpp"

namespace varnidex {

struct ConsoleTerminal::Session {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE userBuffer = INVALID_HANDLE_VALUE;  // the screen buffer active at start
  HANDLE buffer = INVALID_HANDLE_VALUE;      // ours, while the session runs
  DWORD userInputMode = 0;
  bool active = false;

  // What present was given last, kept for repainting.
  Grid grid;
  CursorState cursor;
  bool statusShown = false;  // a message stands on the status row
  bool presented = false;

  ConsoleRect area;  // the window of our screen buffer, where the screen is drawn
  Viewport viewport;
  std::vector<CHAR_INFO> shown;  // what each cell of the area was given
  bool cursorShown = false;
  CONSOLE_CURSOR_INFO cursorInfo{0, FALSE};

  std::deque<KeyBytes> keys;  // read ahead: a record's repeat count gives several

  // Session (console_session.cpp).
  bool start();
  void stop();
  // Drawing (console_session.cpp).
  void draw();
  void forgetShown();
  // Whether the window moved or changed its size since the last draw.
  bool areaChanged() const;
  // Input (console_input.cpp).
  KeyBytes readKey();
  // Turns the records waiting into keys; repaint is set for Ctrl-L and size changes.
  void readRecords(bool& repaint);
  [[noreturn]] void leaveWithoutSaving();
};

// The control events that end the program, noted by the handler for the key
// reader (console_input.cpp).
void installControlHandler();
void removeControlHandler();
// Signalled once a control event asks the program to end.
HANDLE controlEvent();
// Tells a waiting handler that the console is restored and the process may end.
void consoleRestored();

}  // namespace varnidex
