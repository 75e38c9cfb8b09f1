// The renderer's output for sequences of frames, fed to a model of the
// terminal, shows exactly those frames: for each terminal type the program is
// tested with, at the full size and at smaller ones, through scrolls of the
// view, page changes, colour changes, the bottom-right cell and combining marks.
#include "terminfo/terminfo_renderer.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "terminfo/terminfo_api.hpp"
#include "tests/terminfo/vt_model.hpp"

namespace varnidex::testing {
namespace {

struct Frame {
  Grid grid;
  CursorState cursor;
  bool forget = false;  // as after Ctrl-L: the terminal's content is not known
};

// DOS colours 0-7 as the ANSI colour numbers a terminal's SGR uses.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void text(Grid& grid, int row, int column, std::u32string_view letters, std::uint8_t fg,
          std::uint8_t bg) {
  for (const char32_t ch : letters) {
    if (column > kScreenColumns) break;
    grid.cell(row, column++) = Cell{ch, fg, bg, false};
  }
}

// A page as the program draws one: the title and key help on blue, labels
// and values in `fg` on black, a heading now and then.
Grid page(std::uint8_t fg, int variant) {
  Grid grid;
  grid.fill(Cell{U' ', fg, Black, false});
  for (int column = 1; column <= kScreenColumns; ++column) {
    grid.cell(1, column) = Cell{U' ', White, Blue, false};
    grid.cell(49, column) = Cell{U' ', LightGray, Blue, false};
  }
  text(grid, 1, 1, U"Varnidex v1.13 - the title", White, Blue);
  text(grid, 49, 1, U"ESC", Yellow, Blue);
  text(grid, 49, 4, U" Exit, F10 Save & Exit", LightGray, Blue);
  for (int row = 4; row <= 45; ++row) {
    if (row % 9 == 0) {
      text(grid, row, 2, U"A heading", Yellow, Black);
      continue;
    }
    const int length = 8 + (row * 7 + variant * 13) % 30;
    for (int column = 5; column < 5 + length; ++column) {
      grid.cell(row, column).ch = U'a' + static_cast<char32_t>((row + column + variant) % 26);
    }
    text(grid, row, 50, std::u32string(1, U'0' + static_cast<char32_t>(row % 10)), fg, Black);
  }
  return grid;
}

// The frames: page 1, the cursor down every row (scrolling a small
// terminal's view), a value changed, a jump, a page change, colours, a status
// message to the last cell, letters with marks and ones a terminal cannot
// show, a forgotten terminal, a hidden cursor.
std::vector<Frame> frames() {
  std::vector<Frame> all;
  Grid grid = page(LightGray, 0);
  for (int row = 4; row <= 45; ++row) all.push_back({grid, {row, 51, true}});
  // Right after the view moved by a row, every row takes the one above: a
  // terminal line then is to show what it showed before the move.
  for (int row = 45; row > 4; --row) {
    std::copy_n(&grid.cell(row - 1, 1), kScreenColumns, &grid.cell(row, 1));
  }
  all.push_back({grid, {45, 51, true}});
  // Every value takes the one of the row above: the terminal must show what
  // the lines now hold, wherever the view moved them.
  for (int row = 4; row <= 45; ++row) {
    if (row % 9 != 0) grid.cell(row, 50).ch = U'0' + static_cast<char32_t>((row + 9) % 10);
  }
  all.push_back({grid, {45, 51, true}});
  all.push_back({grid, {45, 54, true}});  // right, over what is there
  all.push_back({grid, {45, 51, true}});
  for (int row = 44; row >= 4; row -= 3) all.push_back({grid, {row, 51, true}});
  all.push_back({grid, {43, 51, true}});
  grid = page(White, 1);
  all.push_back({grid, {4, 51, true}});
  all.push_back({grid, {40, 51, true}});
  grid = page(LightGray, 0);
  all.push_back({grid, {40, 51, true}});
  text(grid, 40, 10, U"red on cyan", LightRed, Cyan);
  text(grid, 41, 10, U"dark on grey", DarkGray, LightGray);
  grid.cell(41, 30) = Cell{U'*', Yellow, Magenta, true};
  all.push_back({grid, {40, 51, true}});
  std::u32string message(kScreenColumns, U'-');
  message.replace(0, 9, U"A message");
  text(grid, kStatusRow, 1, message, White, Red);
  all.push_back({grid, {41, 51, true}});
  text(grid, kStatusRow, 1, std::u32string(kScreenColumns, U' '), LightGray, Black);
  all.push_back({grid, {41, 51, true}});
  Cell marked{U'e', White, Blue, false};
  marked.marks = {U'\u0301', U'\u0323', 0};
  grid.cell(1, 30) = marked;
  grid.cell(1, 31) = Cell{U'\u65e5', White, Blue, false};  // wide: one '?'
  grid.cell(1, 32) = Cell{U'\x07', White, Blue, false};    // a control: '?'
  grid.cell(1, 33) = Cell{U'\u00fc', White, Blue, false};
  Cell unmarkable{U'\u65e5', White, Blue, false};
  unmarkable.marks = {U'\u0301', 0, 0};
  grid.cell(1, 34) = unmarkable;
  all.push_back({grid, {5, 51, true}});
  all.push_back({grid, {5, 51, true}, true});
  all.push_back({grid, {6, 51, false}});
  all.push_back({grid, {30, 51, true}});
  return all;
}

struct TerminalCase {
  const char* term;
  bool colour;
  bool utf8;
};

// How the terminal is to show a cell, from the rules of the display: the
// bright colours as colours 8-15 where the terminal has 16 and as bold where
// it has 8, reverse video for a coloured background without colours, '?' for
// what cannot be shown in a cell.
VtCell expectedCell(const Cell& cell, bool colour, int colours, bool utf8) {
  VtCell shown;
  const auto drawable = [&](char32_t ch, int width) {
    return utf8 && wcwidth(static_cast<wchar_t>(ch)) == width;
  };
  bool whole = cell.ch < 0x80 ? cell.ch >= 0x20 && cell.ch != 0x7F : drawable(cell.ch, 1);
  shown.text = std::u32string(1, cell.ch);
  for (const char32_t mark : cell.marks) {
    if (mark == 0) break;
    whole = whole && drawable(mark, 0);
    shown.text += mark;
  }
  if (!whole) shown.text = U"?";
  shown.blink = cell.blink;
  if (colour) {
    const bool sixteen = colours >= 16;
    shown.fg = kAnsi[cell.fg & 7] + (cell.fg >= 8 && sixteen ? 8 : 0);
    shown.bg = kAnsi[cell.bg & 7] + (cell.bg >= 8 && sixteen ? 8 : 0);
    shown.bold = cell.fg >= 8 && !sixteen;
  } else {
    shown.reverse = cell.bg != 0;
  }
  return shown;
}

// What the eye sees: a blank shows only its background (its letters'
// colour where it is in reverse video).
bool looksAlike(const VtCell& a, const VtCell& b) {
  if (a.text != b.text || a.reverse != b.reverse) return false;
  if (a.text == U" ") return a.reverse ? a.fg == b.fg : a.bg == b.bg;
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink;
}

std::string describe(const VtCell& cell) {
  std::string text;
  for (const char32_t ch : cell.text) text += ch < 0x80 ? static_cast<char>(ch) : '~';
  return "'" + text + "' fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg) +
         (cell.bold ? " bold" : "") + (cell.blink ? " blink" : "") +
         (cell.reverse ? " reverse" : "");
}

bool statusShown(const Grid& grid) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (grid.cell(kStatusRow, column).ch != U' ') return true;
  }
  return false;
}

class TerminfoRendererTest : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    null_ = ::open("/dev/null", O_WRONLY);
    ASSERT_EQ(terminfo::load(GetParam().term, null_), terminfo::Loaded::Ok) << GetParam().term;
  }
  void TearDown() override {
    terminfo::unload();
    ::close(null_);
    std::setlocale(LC_ALL, "C");
  }
  int null_ = -1;
};

TEST_P(TerminfoRendererTest, TheTerminalShowsEveryFrame) {
  const TerminalCase& type = GetParam();
  const TerminalCapabilities caps = TerminalCapabilities::current();
  const bool colour = type.colour && caps.colours >= 8 && !caps.foreground.empty();
  const std::vector<Frame> sequence = frames();
  const int sizes[][2] = {{50, 80}, {24, 80}, {20, 60}};
  for (const auto& size : sizes) {
    const int lines = size[0];
    const int columns = size[1];
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(lines));
    TerminfoRenderer renderer;
    renderer.configure(caps, type.colour, type.utf8);
    VtModel terminal(lines, columns, caps.backColourErase);
    Viewport view;
    for (std::size_t step = 0; step < sequence.size(); ++step) {
      SCOPED_TRACE("frame " + std::to_string(step));
      const Frame& frame = sequence[step];
      if (frame.forget) renderer.forget();
      renderer.update(frame.grid, frame.cursor, statusShown(frame.grid));
      renderer.draw(lines, columns);
      terminal.feed(renderer.output());
      renderer.output().clear();
      ASSERT_EQ(terminal.error(), "");
      view = view.follow(lines, columns, frame.cursor.row, frame.cursor.column,
                         statusShown(frame.grid));
      int wrong = 0;
      for (int line = 0; line < lines && wrong < 3; ++line) {
        const int row = view.rowAt(line);
        for (int column = 0; column < columns && wrong < 3; ++column) {
          const int screenColumn = row != 0 ? view.columnAt(row, column) : 0;
          const Cell cell = screenColumn != 0 ? frame.grid.cell(row, screenColumn)
                                              : Cell{U' ', LightGray, Black, false};
          const VtCell expected = expectedCell(cell, colour, caps.colours, type.utf8);
          if (!looksAlike(terminal.at(line, column), expected)) {
            ADD_FAILURE() << "line " << line << " column " << column << ": "
                          << describe(terminal.at(line, column)) << ", expected "
                          << describe(expected);
            ++wrong;
          }
        }
      }
      ASSERT_EQ(wrong, 0);
      const int cursorRow = frame.cursor.row;
      EXPECT_EQ(terminal.cursorLine(), view.lineOf(cursorRow));
      EXPECT_EQ(terminal.cursorColumn(), frame.cursor.column - 1 - view.columnOffsetOf(cursorRow));
      if (!caps.hideCursor.empty()) {
        EXPECT_EQ(terminal.cursorVisible(), frame.cursor.visible);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminfoRendererTest,
    ::testing::Values(TerminalCase{"xterm-256color", true, true}, TerminalCase{"xterm", true, true},
                      TerminalCase{"screen-256color", true, true},
                      TerminalCase{"screen", true, true}, TerminalCase{"tmux-256color", true, true},
                      TerminalCase{"linux", true, true}, TerminalCase{"vt100", true, true},
                      TerminalCase{"xterm-256color", false, true},
                      TerminalCase{"xterm-256color", true, false}),
    [](const ::testing::TestParamInfo<TerminalCase>& row) {
      std::string name = row.param.term;
      for (char& c : name) c = c == '-' ? '_' : c;
      if (!row.param.colour) name += "_no_colour";
      if (!row.param.utf8) name += "_ascii";
      return name;
    });

}  // namespace
}  // namespace varnidex::testing
