// Terminal: what the text screen needs from a real terminal (or a test's stand-in).
//
// A backend implements the functions below. Two of them have duties beyond
// their names:
// - readKey delivers one key press. A key that arrived right behind an Esc,
//   within the Esc wait (a terminal sends Alt+key so), comes with escPrefixed
//   set; a backend that sees Alt itself (a console with key events) delivers
//   Alt+key as kUnknownKey instead. Never a bare 27 for anything but Esc.
// - flushAtExit must return: it flushes the console output, and the end of the
//   program then unwinds to main (see ProgramEnded), which returns the status.
//   Only signals that end the program may end the process in a backend: the
//   terminal restored first, then the death by that signal.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/grid.hpp"
#include "terminal/key_codes.hpp"

namespace varnidex {

// Where the visible cursor stands, whether it shows, and its shape (the
// start scan line in the high byte, the end scan line in the low byte).
struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;
  std::uint16_t shape = 0x0607;
  // The screen was cleared since the last present (a new page): a terminal
  // smaller than the screen shows it from the top again where the cursor fits.
  bool fromTop = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Starts the full-screen session; false where none can be had.
  virtual bool begin() = 0;
  // Ends the session and leaves the terminal as it was before begin.
  virtual void end() = 0;
  // Shows the grid and the cursor. Called just before waiting for a key.
  // statusShown: a message stands on the status row, the last, which a
  // terminal with fewer rows then shows on its own last line.
  virtual void present(const Grid& grid, const CursorState& cursor, bool statusShown) = 0;
  // How many columns the terminal shows now: a screen row wider than that is
  // seen only in part. One that cannot tell shows the whole row.
  virtual int columnCount() const { return kScreenColumns; }
  // Waits for the next key press.
  virtual KeyBytes readKey() = 0;
  // Console output while no session runs (the farewell line).
  virtual void writeOutside(std::string_view text) = 0;
  // The program ends with status once this returns: flush what was written
  // outside the session. Called after the session has ended.
  virtual void flushAtExit(int status) = 0;
};

// How the program ends: Console::exitProgram throws it, and the entry point
// that catches it (runEditor, a probe's main) returns its status from main.
// Nothing below main ends the process, so a test sees the end as a result.
struct ProgramEnded {
  int status;
};

}  // namespace varnidex
