// Which part of the 80x50 screen terminals of other sizes show.
#include "terminal/viewport.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "terminal/grid.hpp"

namespace varnidex {
namespace {

// One present: the terminal's size, the cursor, and where the view ends up.
struct Step {
  int lines, columns, row, column;
  bool status;
  int rowOffset, columnOffset;
  bool statusLine;
};

void follow(const std::vector<Step>& steps) {
  Viewport view;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    view = view.follow(s.lines, s.columns, s.row, s.column, s.status);
    EXPECT_EQ(view.rowOffset, s.rowOffset) << "step " << i;
    EXPECT_EQ(view.columnOffset, s.columnOffset) << "step " << i;
    EXPECT_EQ(view.statusLine, s.statusLine) << "step " << i;
    const int line = view.lineOf(s.row);
    EXPECT_GE(line, 0) << "step " << i << ": the cursor row is in view";
    if (line >= 0) {
      EXPECT_EQ(view.rowAt(line), s.row) << "step " << i;
    }
    EXPECT_EQ(view.columnAt(s.row, s.column - 1 - view.columnOffsetOf(s.row)), s.column)
        << "step " << i;
  }
}

TEST(Viewport, ASmallTerminalMovesJustEnoughToHoldTheCursor) {
  follow({
      {24, 80, 4, 27, false, 0, 0, false},
      {24, 80, 43, 62, false, 19, 0, false},  // down to the bottom line
      {24, 80, 30, 62, false, 19, 0, false},  // still in view: no move
      {24, 80, 4, 27, false, 3, 0, false},    // up to the top line
      {24, 30, 4, 27, false, 3, 0, false},
      {24, 30, 43, 62, false, 19, 32, false},  // and across the columns
      {24, 30, 43, 40, false, 19, 32, false},
      {24, 30, 43, 1, false, 19, 0, false},
      {1, 1, 17, 33, false, 16, 32, false},
      {50, 80, 17, 33, false, 0, 0, false},  // the whole screen again
  });
}

TEST(Viewport, TheStatusRowTakesTheLastLineOfASmallTerminalWhileItHoldsText) {
  follow({
      {24, 80, 43, 62, true, 20, 0, true},
      {24, 80, 50, 1, true, 20, 0, true},  // a cursor on the status row is on the last line
      {24, 80, 43, 62, false, 20, 0, false},
      {50, 80, 43, 62, true, 0, 0, false},  // a terminal with room shows it in its place
      {1, 80, 43, 62, true, 42, 0, false},  // one line is left to the cursor
  });
  Viewport view = Viewport{}.follow(24, 30, 4, 5, true);
  EXPECT_EQ(view.rowAt(23), 50);
  EXPECT_EQ(view.rowAt(22), 23);
  EXPECT_EQ(view.lineOf(24), -1);

  // A view that follows a cursor on the right still shows the status row from
  // its start, and so does a tall narrow terminal.
  for (const int lines : {24, 60}) {
    view = Viewport{}.follow(lines, 40, 30, 62, true);
    EXPECT_EQ(view.columnOffset, 22);
    EXPECT_EQ(view.columnAt(30, 0), 23);
    EXPECT_EQ(view.columnOffsetOf(kStatusRow), 0);
    EXPECT_EQ(view.columnAt(kStatusRow, 0), 1);
    EXPECT_EQ(view.columnAt(kStatusRow, 39), 40);
  }
}

TEST(Viewport, ALargerTerminalShowsTheScreenAtTheTopLeftAndBlanksAround) {
  const Viewport view = Viewport{}.follow(100, 300, 50, 80, true);
  EXPECT_EQ(view.rowAt(0), 1);
  EXPECT_EQ(view.rowAt(49), 50);
  EXPECT_EQ(view.rowAt(50), 0);
  EXPECT_EQ(view.columnAt(1, 79), 80);
  EXPECT_EQ(view.columnAt(1, 80), 0);
  EXPECT_EQ(view.lineOf(50), 49);
}

}  // namespace
}  // namespace varnidex
