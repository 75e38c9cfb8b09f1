// CursesRenderer: shows the 80x50 grid and the cursor on the terminal through
// ncurses, giving curses only the cells that changed since it last gave them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "terminal/grid.hpp"
#include "terminal/terminal.hpp"
#include "terminal/viewport.hpp"

namespace varnidex {

class CursesRenderer {
 public:
  CursesRenderer();
  ~CursesRenderer();
  CursesRenderer(const CursesRenderer&) = delete;
  CursesRenderer& operator=(const CursesRenderer&) = delete;
  // Once the curses screen exists.
  void configure(bool colour, bool utf8);
  // Takes the grid and the cursor to show; draw shows them.
  void update(const Grid& grid, const CursorState& cursor, bool statusShown);
  // Shows what update took, as the terminal's size now allows.
  void draw();
  // After the session starts again: nothing on the terminal is known.
  void restart();
  // Draws everything again, as after Ctrl-L or a resize.
  void repaint();

 private:
  void syncSize();
  void forgetShown();
  void drawTerminalLine(int line, int row);
  bool scrollTo(const Viewport& next, int& exposedFirst, int& exposedEnd);
  void choosePairZero();
  // Makes the curses cell that shows a screen cell, in this slot of shapes_.
  void makeShape(const Cell& cell, std::size_t slot);
  short cursesColour(int dos) const;
  short pairFor(short foreground, short background);
  wchar_t character(char32_t ch) const;

  bool colour_ = false;
  bool utf8_ = false;
  std::array<short, 256> pairs_{};  // by curses foreground * 16 + background; 0: none yet
  short nextPair_ = 1;
  int cursorVisibility_ = -1;
  struct ShapeCache;
  std::unique_ptr<ShapeCache> shapes_;

  Grid lastGrid_;
  CursorState lastCursor_;
  bool presented_ = false;
  bool statusRowInUse_ = false;
  std::array<bool, kScreenRows + 1> dirtyRows_{};  // rows of lastGrid_ changed since the last draw
  bool redrawAll_ = true;  // every terminal line is to be compared with what it was given
  Viewport viewport_;
  std::vector<Cell> shown_;  // what each terminal cell was last given
  // What curses' pair 0 is. ncurses ends every update by going back to pair 0
  // and plain attributes, so the colour most cells have is best made pair 0:
  // changing such a cell then costs no colour change before and no reset after.
  short zeroForeground_ = 7;  // COLOR_WHITE
  short zeroBackground_ = 0;  // COLOR_BLACK
};

}  // namespace varnidex
