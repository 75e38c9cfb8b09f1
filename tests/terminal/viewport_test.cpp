// Which part of the 80x50 screen terminals of other sizes show.
#include "terminal/viewport.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "terminal/grid.hpp"

namespace varnidex {
namespace {

// The screen rows shown on a terminal's lines, top to bottom: single rows and
// runs of rows, 0 for a line that shows none.
struct Rows {
  std::vector<int> rows;
  Rows(std::initializer_list<int> single) : rows(single) {}
  // first, first + 1, ..., last.
  static Rows run(int first, int last) {
    Rows out{};
    for (int row = first; row <= last; ++row) out.rows.push_back(row);
    return out;
  }
  Rows then(const Rows& more) const {
    Rows out = *this;
    out.rows.insert(out.rows.end(), more.rows.begin(), more.rows.end());
    return out;
  }
};

// The title, the band of rows from first to last, the key help.
Rows pinned(int first, int last, int lastLine = 49) {
  return Rows{1}.then(Rows::run(first, last)).then({lastLine});
}

// One present: the terminal's size, the cursor and whether the status row
// holds a message; then the rows on each line and the first screen column.
struct Step {
  int lines, columns, row, column;
  bool status;
  Rows shown;
  int firstColumn = 1;
};

void follow(const std::vector<Step>& steps) {
  Viewport view;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i << ": " << s.columns << "x" << s.lines
                                      << ", cursor on row " << s.row);
    view = view.follow(s.lines, s.columns, s.row, s.column, s.status);
    std::vector<int> shown;
    for (int line = 0; line < s.lines; ++line) shown.push_back(view.rowAt(line));
    EXPECT_EQ(shown, s.shown.rows);
    for (int line = 0; line < s.lines; ++line) {
      if (shown[static_cast<std::size_t>(line)] != 0) {
        EXPECT_EQ(view.lineOf(shown[static_cast<std::size_t>(line)]), line);
      }
    }
    // Every row but the status row moves across with the cursor, the pinned
    // ones too.
    for (const int row : {1, 25, 49}) EXPECT_EQ(view.columnAt(row, 0), s.firstColumn);
    EXPECT_EQ(view.columnAt(kStatusRow, 0), 1);
    EXPECT_GE(view.lineOf(s.row), 0) << "the cursor row is in view";
    EXPECT_EQ(view.columnAt(s.row, s.column - 1 - view.columnOffsetOf(s.row)), s.column)
        << "the cursor column is in view";
  }
}

TEST(Viewport, ASmallTerminalKeepsTheTitleAndTheKeyHelpAndMovesTheRowsBetweenToTheCursor) {
  follow({
      {24, 80, 4, 27, false, pinned(2, 23)},
      {24, 80, 23, 27, false, pinned(2, 23)},
      {24, 80, 24, 27, false, pinned(3, 24)},   // one row below the band: it moves by one
      {24, 80, 43, 62, false, pinned(22, 43)},  // down to the bottom line
      {24, 80, 30, 62, false, pinned(22, 43)},  // still in view: no move
      {24, 80, 4, 27, false, pinned(4, 25)},    // up to the top line of the band
      {24, 80, 1, 1, false, pinned(4, 25)},     // a cursor on a pinned row moves nothing
      {24, 80, 49, 1, false, pinned(4, 25)},
      {49, 80, 43, 62, false, pinned(2, 48)},  // the band whole
      {6, 80, 43, 62, false, pinned(40, 43)},  // the fewest lines that pin
      {24, 80, 48, 62, false, pinned(27, 48)},
  });
}

TEST(Viewport, TheStatusRowTakesTheLastLineOfASmallTerminalWhileItHoldsText) {
  follow({
      {24, 80, 43, 62, false, pinned(22, 43)},
      {24, 80, 43, 62, true, pinned(22, 43, 50)},  // in place of the key help
      {24, 80, 50, 1, true, pinned(22, 43, 50)},   // a cursor on the status row is on the last line
      {24, 80, 43, 62, false, pinned(22, 43)},     // the key help is back
      {49, 80, 43, 62, true, pinned(2, 48, 50)},
      {50, 80, 43, 62, true, Rows::run(1, 50)},  // a terminal with room shows it in its place
      {5, 80, 43, 62, true, Rows::run(40, 43).then({50})},  // too few lines to pin
      {1, 80, 43, 62, true, {43}},                          // one line is left to the cursor
  });

  // A view that follows a cursor on the right still shows the status row from
  // its start, and so does a tall narrow terminal.
  for (const int lines : {24, 60}) {
    const Viewport view = Viewport{}.follow(lines, 40, 30, 62, true);
    EXPECT_EQ(view.columnOffset, 22);
    EXPECT_EQ(view.columnAt(30, 0), 23);
    EXPECT_EQ(view.columnOffsetOf(kStatusRow), 0);
    EXPECT_EQ(view.columnAt(kStatusRow, 0), 1);
    EXPECT_EQ(view.columnAt(kStatusRow, 39), 40);
  }
}

TEST(Viewport, TooFewLinesToPinShowOnlyTheRowsAroundTheCursor) {
  follow({
      {5, 80, 4, 27, false, Rows::run(1, 5)},
      {5, 80, 43, 62, false, Rows::run(39, 43)},
      {5, 80, 1, 1, false, Rows::run(1, 5)},
      {1, 1, 17, 33, false, {17}, 33},
      {24, 80, 17, 33, false, pinned(17, 38)},  // pinned again, the band where it was
  });
}

TEST(Viewport, ANarrowTerminalMovesItsColumnsToTheCursorOnEveryLine) {
  follow({
      {20, 60, 4, 27, false, pinned(2, 19)},
      {20, 60, 43, 62, false, pinned(26, 43), 3},
      {20, 60, 43, 40, false, pinned(26, 43), 3},
      {20, 60, 43, 1, false, pinned(26, 43), 1},
      {20, 30, 4, 62, false, pinned(4, 21), 33},
      {50, 80, 17, 33, false, Rows::run(1, 50)},  // the whole screen again
  });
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

TEST(Viewport, TheBandIsTheLinesBetweenThePinnedOnes) {
  const struct {
    int lines;
    bool status;
    int first, count;
  } cases[] = {
      {24, false, 1, 22}, {24, true, 1, 22}, {6, false, 1, 4},     {5, false, 0, 5},
      {5, true, 0, 4},    {50, true, 0, 50}, {100, false, 0, 100},
  };
  for (const auto& c : cases) {
    const Viewport view = Viewport{}.follow(c.lines, 80, 4, 27, c.status);
    EXPECT_EQ(view.bandFirstLine(), c.first) << c.lines << " lines";
    EXPECT_EQ(view.bandLines(), c.count) << c.lines << " lines";
  }
}

}  // namespace
}  // namespace varnidex
