// The screen as the terminal shows it: the layout of page 1 and its colours.
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {
namespace {

// A whole row of 80 columns with these texts at these columns.
std::string rowOf(std::vector<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  // Columns count from 1, so a text at column 5 is written from index 4. As many blanks go as
  // characters come in, which keeps the row 80 long only while the text ends by column 80; a
  // longer one would stretch the row.
  for (const auto& [column, text] : texts)
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

using Styles = std::vector<std::vector<CellStyle>>;

// Rows and columns count from 1 and must not be lower, as the subtraction would turn 0 into a huge
// index. A cell past the end of the captured styles gives a default CellStyle.
CellStyle styleAt(const Styles& styles, int row, int column) {
  if (row > static_cast<int>(styles.size())) return {};
  const std::vector<CellStyle>& cells = styles[static_cast<std::size_t>(row - 1)];
  return column <= static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column - 1)]
                                                  : CellStyle{};
}

// Bold separates this from isBrightWhite: foreground 7 passes here when plain and there when bold,
// so no cell passes both.
bool isLightGrey(const CellStyle& s) {
  return (s.fg == -1 || s.fg == 7) && !s.bold;
}
// Bright white may arrive as colour 15 or as light grey with bold; both count.
bool isBrightWhite(const CellStyle& s) {
  return s.fg == 15 || ((s.fg == -1 || s.fg == 7) && s.bold);
}
// Colour 3 without bold is the dark shade and fails.
bool isYellow(const CellStyle& s) {
  return s.fg == 11 || (s.fg == 3 && s.bold);
}
bool onBlack(const CellStyle& s) {
  return s.bg == -1 || s.bg == 0;
}
bool onBlue(const CellStyle& s) {
  return s.bg == 4;
}

// Every cell of columns first..last of the row passes the check.
::testing::AssertionResult cellsAre(const Styles& styled, int row, int first, int last,
                                    bool (*check)(const CellStyle&),
                                    bool (*background)(const CellStyle&), const char* what) {
  // Stops at the first cell that fails either check, so the message names the leftmost wrong
  // column.
  for (int column = first; column <= last; ++column) {
    const CellStyle s = styleAt(styled, row, column);
    if (!check(s) || !background(s)) {
      return ::testing::AssertionFailure()
             << "row " << row << " column " << column << " is not " << what << ": fg " << s.fg
             << ", bg " << s.bg << (s.bold ? ", bold" : "");
    }
  }
  return ::testing::AssertionSuccess();
}

// No settings file is written before the start, so the values expected below are the defaults.
TEST_F(EndToEndTest, PageOneStartsOnTheDefaultsAsLaidOut) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes", 4));

  // Columns 16 to 58 are left unchecked. The second comparison covers columns 59 to 80: 11
  // characters of label, 10 of the path and a blank.
  EXPECT_EQ(pane->line(1).substr(0, 15), "Varnidex v1.13 ");
  // The game directory, cut to 10 characters, ends the title in column 79.
  EXPECT_EQ(pane->line(1).substr(58), ", editing: " + directory.string().substr(0, 10) + " ");
  // Rows left out here are not compared. In a listed row the gaps count too, since rowOf fills
  // them with blanks.
  const std::vector<std::pair<int, std::string>> rows = {
      {2, rowOf({})},
      {4, rowOf({{5, "Stargates enabled: yes"}, {40, "Core mineral reformation device"}})},
      {5, rowOf({{5, "  cost tritanium:   100"}, {40, "  cmrd enable: yes"}})},
      {7, rowOf({{5, "  cost molybdenum:  300"}, {40, "  cmrd save defense:  50"}})},
      {8, rowOf({{5, "  cost supplies:    200"}, {40, "  Federation:  never"}})},
      {12, rowOf({{5, "  prop. factor:    1.20"}, {40, "  Privateers:  no"}})},
      {13, rowOf({{5, "  stargate armor:  100"}, {40, "  Cyborg:      no"}})},
      {15, rowOf({{5, "Advanced fighter missions"}, {40, "  Empire:      no"}})},
      {20, rowOf({{5, "  fighter gather:   yes"}, {40, "Helionuclear fusion interupt device"}})},
      {21, rowOf({{5, "  fighter range:    150"}, {40, "  hfid enable: yes"}})},
      {23, rowOf({{5, "Fighter skills: "}, {40, "  hfid save defense: 100"}})},
      {34, rowOf({{5, "  Colonies:    150"}, {40, "  Colonies:    no"}})},
      {36, rowOf({{5, "Ramscoops"}, {40, "Deathstar beam weapon:"}})},
      {38, rowOf({{5, "  sunscoop enable:     yes"}, {40, "  fuel usage:  400"}})},
      {42, rowOf({{5, "  nova chance:   1"}})},
      {43, rowOf({{5, "  nova delay:  10"}, {40, "Tholian free torps:  2"}})},
      {44, rowOf({})},
      {49, rowOf({{1, "ESC Exit, F10 Save & Exit, PgDn next page, PgUp  previous page"},
                  {72, "page 1/2"}})},
      {50, rowOf({})},
  };
  // EXPECT lets the loop go on, so one run reports every row that differs.
  for (const auto& [row, text] : rows) EXPECT_EQ(pane->line(row), text) << "row " << row;
}

TEST_F(EndToEndTest, TheFirstScreenIsLightGreyAndAPageChangeMakesTheLinesBrightWhite) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes", 4));
  // The checks read this one capture, so it has to be taken again after each page change.
  Styles styled = pane->styles();
  // "Stargates enabled: yes" has 22 characters and so fills columns 5 to 26.
  EXPECT_TRUE(cellsAre(styled, 4, 5, 26, isLightGrey, onBlack, "light grey on black"));
  EXPECT_TRUE(cellsAre(styled, 8, 40, 59, isLightGrey, onBlack, "light grey on black"));
  EXPECT_TRUE(cellsAre(styled, 1, 1, 80, isBrightWhite, onBlue, "bright white on blue"));
  // The key name "ESC" and the blank behind it are yellow; "Exit, " follows in columns 5 to 10.
  EXPECT_TRUE(cellsAre(styled, 49, 1, 4, isYellow, onBlue, "yellow on blue"));
  EXPECT_TRUE(cellsAre(styled, 49, 5, 10, isBrightWhite, onBlue, "bright white on blue"));
  // The help text ends in column 62, so this range takes in the gap and "page 1/2" in columns 72
  // to 79.
  EXPECT_TRUE(cellsAre(styled, 49, 63, 79, isBrightWhite, onBlue, "bright white on blue"));
  EXPECT_TRUE(cellsAre(styled, 49, 80, 80, isLightGrey, onBlack, "as the clear left it"));

  pane->keys({"PgDn"});
  ASSERT_TRUE(selected(*pane, 5, "  fighter fuel usage:  10", 5));
  ASSERT_TRUE(showsAt(*pane, 49, 72, "page 2/2"));
  styled = pane->styles();
  EXPECT_TRUE(cellsAre(styled, 4, 5, 27, isBrightWhite, onBlack, "bright white on black"));
  EXPECT_TRUE(cellsAre(styled, 5, 5, 29, isBrightWhite, onBlack, "bright white on black"));
  EXPECT_TRUE(cellsAre(styled, 1, 1, 80, isBrightWhite, onBlue, "bright white on blue"));

  // Back on page 1 the lines keep the colours of the last clear.
  pane->keys({"PgUp"});
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes", 4));
  ASSERT_TRUE(showsAt(*pane, 49, 72, "page 1/2"));
  styled = pane->styles();
  // The same cells were light grey in the first capture.
  EXPECT_TRUE(cellsAre(styled, 4, 5, 26, isBrightWhite, onBlack, "bright white on black"));
}

}  // namespace
}  // namespace varnidex::e2e
