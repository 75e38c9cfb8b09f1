/*
 * Checks how drawLine and drawPage turn the settings in config into rows of text, and where they
 * leave the cursor. Both take their selection from the shared currentPage and currentLine, which
 * the draw helper sets before it calls drawLine. Values come from the config setters or, where a
 * setting must hold an unusual word, straight from setWord. The expected cursor column is the one
 * behind the value's field, so it also reveals the width of that field.
 */
#include "screen/setting_lines.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/screen/screen_fixture.hpp"
#include "tests/support/expected_lines.hpp"

namespace varnidex {
namespace {

class SettingLinesTest : public ScreenTest {
 protected:
  // The selection stays changed after the call, so a later drawLine or drawPage in the same test
  // would start from it.
  static void draw(int page, int line) {
    currentPage = static_cast<std::int16_t>(page);
    currentLine = static_cast<std::int16_t>(line);
    drawLine();
  }
  // Puts a raw 16-bit word into a line's setting, as a settings file can
  // bring it, at the offset the line's documentation gives.
  static void setWord(int page, int line, std::uint16_t word) {
    // The result is used without a check, so page and line must name an entry that expectedLine
    // knows.
    const auto offset = static_cast<std::size_t>(support::expectedLine(page, line)->offset);
    // The low byte comes first: 32768 is stored as 0x00, 0x80.
    config.image()[offset] = static_cast<std::uint8_t>(word & 0xFF);
    config.image()[offset + 1] = static_cast<std::uint8_t>(word >> 8);
  }
  static std::string blanks(std::size_t count) { return std::string(count, ' '); }
};

TEST_F(SettingLinesTest, AFlagShowsYesOrNoAndTheCursorStandsBehindIt) {
  struct Case {
    std::uint16_t word;
    const char* shown;
  };
  // Non-zero words such as 7 and 0xFFFF count as yes. The blank in "no " fills the field to three
  // columns, 24 to 26, so the cursor stands in column 27 for both answers.
  for (const Case c : {Case{1, "yes"}, Case{0, "no "}, Case{7, "yes"}, Case{0xFFFF, "yes"}}) {
    setWord(1, 1, c.word);
    draw(1, 1);
    EXPECT_EQ(row(4), fullRow(blanks(4) + "Stargates enabled: " + c.shown)) << c.word;
    EXPECT_EQ(visibleCursor(), std::tuple(4, 27, true)) << c.word;
  }
}

TEST_F(SettingLinesTest, ANumberIsRightAlignedAndBlanksThreeColumnsBehindIt) {
  // The row is filled with x in 14 on blue so that each column the line writes can be told from
  // those it leaves. The current colours are then changed to show that drawing does not use them.
  TextScreen::setTextColor(14);
  TextScreen::setBackgroundColor(kPaletteBlue);
  TextScreen::setTextPosition(5, 1);
  TextScreen::outText(std::string(80, 'x'));
  TextScreen::setTextColor(1);
  TextScreen::setBackgroundColor(kPaletteBlack);

  draw(1, 2);

  // The label starts in column 5 and the number ends in column 27. Three blanks cover columns 28
  // to 30, the cursor goes back to 28, and the x from column 31 on stay.
  EXPECT_EQ(row(5), "xxxx  cost tritanium:   100   " + std::string(50, 'x'));
  EXPECT_EQ(visibleCursor(), std::tuple(5, 28, true));
  for (int c = 1; c <= kScreenColumns; ++c) {
    EXPECT_EQ(cell(5, c).fg, 14) << c;
    EXPECT_EQ(cell(5, c).bg, 1) << c;
  }
}

TEST_F(SettingLinesTest, TheRealShowsTwoDecimalsInFourColumns) {
  draw(1, 9);
  EXPECT_EQ(row(12), fullRow(blanks(4) + "  prop. factor:    1.20"));
  EXPECT_EQ(visibleCursor(), std::tuple(12, 28, true));
}

TEST_F(SettingLinesTest, AnOverWideNumberIsWrittenInFullAndLeavesNothingWhenItShrinks) {
  config.set_stargate_cost_tritanium(10000);
  draw(1, 2);
  EXPECT_EQ(row(5), fullRow(blanks(4) + "  cost tritanium:  10000"));
  EXPECT_EQ(visibleCursor(), std::tuple(5, 29, true));

  // The screen is not cleared in between. 10000 reached column 28, one beyond the four-column
  // field, and the blanks written behind the 5 remove its last digit.
  config.set_stargate_cost_tritanium(5);
  draw(1, 2);
  EXPECT_EQ(row(5), fullRow(blanks(4) + "  cost tritanium:     5"));
  EXPECT_EQ(visibleCursor(), std::tuple(5, 28, true));
}

TEST_F(SettingLinesTest, ANumberIsTheSixteenBitWordTakenAsSigned) {
  struct Case {
    std::uint16_t word;
    const char* shown;
    int cursorColumn;
  };
  // The value starts in column 24 and takes at least four columns, so "-32768" ends in column 29
  // and puts the cursor in 30, while "  -1" puts it in 28.
  for (const Case c :
       {Case{65535, "  -1", 28}, Case{32768, "-32768", 30}, Case{32767, "32767", 29}}) {
    TextScreen::clearScreen();
    setWord(1, 2, c.word);
    draw(1, 2);
    EXPECT_EQ(row(5), fullRow(blanks(4) + "  cost tritanium:  " + c.shown)) << c.word;
    EXPECT_EQ(visibleCursor(), std::tuple(5, c.cursorColumn, true)) << c.word;
  }
}

TEST_F(SettingLinesTest, BadDataIsShownAndCoveredWhenTheStateBecomesValid) {
  setWord(1, 38, 7);
  draw(1, 38);
  EXPECT_EQ(row(10), fullRow(blanks(39) + "  Birdmen:     bad data"));
  EXPECT_EQ(visibleCursor(), std::tuple(10, 63, true));
  // Drawing reports the bad value but leaves it in the settings.
  EXPECT_EQ(config.get_cmrd_race(Birdmen), 7);

  // "bad data" filled columns 55 to 62. The new state takes a field of five columns, 55 to 59, and
  // blanks have to cover the other three, with the cursor back in column 60.
  setWord(1, 38, 0);
  draw(1, 38);
  EXPECT_EQ(row(10), fullRow(blanks(39) + "  Birdmen:     no"));
  EXPECT_EQ(visibleCursor(), std::tuple(10, 60, true));
}

TEST_F(SettingLinesTest, AThreeStateShowsNever) {
  config.set_hfid_race(Federation, 2);
  draw(1, 50);
  EXPECT_EQ(row(24), fullRow(blanks(39) + "  Federation:  never"));
  EXPECT_EQ(visibleCursor(), std::tuple(24, 60, true));
}

TEST_F(SettingLinesTest, TheTholianLabelRunsStraightIntoItsValue) {
  draw(1, 65);
  // The label ends with its colon in column 58 and the digit stands in column 61.
  EXPECT_EQ(row(43), fullRow(blanks(39) + "Tholian free torps:  2"));
  EXPECT_EQ(visibleCursor(), std::tuple(43, 62, true));
}

TEST_F(SettingLinesTest, TheFirstLineOfAGroupWritesItsHeadingOnTheRowAbove) {
  draw(1, 11);
  EXPECT_EQ(row(15), fullRow(blanks(4) + "Advanced fighter missions"));
  EXPECT_EQ(row(16), fullRow(blanks(4) + "  fighter attack:   yes"));
  EXPECT_EQ(visibleCursor(), std::tuple(16, 28, true));
}

// Each line writes its own row and, for the first of a group, the heading row;
// nothing else on the screen changes.
TEST_F(SettingLinesTest, ALineWritesOnlyItsRowAndItsHeadingRow) {
  for (const SettingLine& entry : kSettingLines) {
    TextScreen::clearScreen();
    draw(entry.page, entry.line);
    // Catalogue columns count from 1, so the number of blanks before the label is one less.
    const auto column = static_cast<std::size_t>(entry.column - 1);
    for (int r = 1; r <= kScreenRows; ++r) {
      const std::string text = row(r);
      if (r == entry.row) {
        // The comparison stops at the end of the label because the value behind it differs from
        // line to line.
        EXPECT_EQ(text.substr(0, column + std::strlen(entry.label)), blanks(column) + entry.label)
            << entry.page << "/" << entry.line;
      } else if (r == entry.row - 1 && entry.heading != nullptr) {
        EXPECT_EQ(text, fullRow(blanks(column) + entry.heading)) << entry.page << "/" << entry.line;
      } else {
        EXPECT_EQ(text, fullRow("")) << entry.page << "/" << entry.line << " row " << r;
      }
    }
  }
}

TEST_F(SettingLinesTest, OutsideTheCatalogueNothingIsDrawnAndTheCursorComesBack) {
  struct Case {
    int page, line;
  };
  for (const Case c : {Case{1, 0}, Case{1, 66}, Case{2, 20}, Case{2, 0}, Case{3, 1}, Case{0, 1},
                       Case{-1, 1}, Case{1, -1}}) {
    savedCursorShape = 0x0B0C;
    // The cursor is hidden first, so its return with the saved shape must come from drawLine, even
    // though it finds no line to draw.
    TextScreen::setCursorShape(kHiddenCursor);
    TextScreen::setTextPosition(30, 30);
    draw(c.page, c.line);
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(row(r), fullRow("")) << c.page << "/" << c.line;
    }
    EXPECT_EQ(TextScreen::getCursorShape(), 0x0B0C);
    EXPECT_EQ(visibleCursor(), std::tuple(30, 30, true)) << c.page << "/" << c.line;
  }
}

TEST_F(SettingLinesTest, DrawingShowsTheCursorAgainWithTheSavedShape) {
  savedCursorShape = 0x0E0F;
  draw(1, 2);
  EXPECT_EQ(TextScreen::getCursorShape(), 0x0E0F);
  // The saved shape is taken over as it is: if it is the hidden one, the cursor stays hidden,
  // though still placed behind the value.
  savedCursorShape = kHiddenCursor;
  draw(1, 2);
  EXPECT_EQ(visibleCursor(), std::tuple(5, 28, false));
}

TEST_F(SettingLinesTest, PageOneShowsBothBlocksSideBySide) {
  currentLine = 65;
  drawPage();
  // The right block starts in column 40: 4 blanks, 22 characters of the left line and 13 more
  // blanks make 39.
  EXPECT_EQ(row(4), fullRow(blanks(4) + "Stargates enabled: yes" + blanks(13) +
                            "Core mineral reformation device"));
  EXPECT_EQ(row(5),
            fullRow(blanks(4) + "  cost tritanium:   100" + blanks(12) + "  cmrd enable: yes"));
  EXPECT_EQ(row(43),
            fullRow(blanks(4) + "  nova delay:  10" + blanks(18) + "Tholian free torps:  2"));
  EXPECT_EQ(row(3), fullRow(""));
  EXPECT_EQ(row(44), fullRow(""));
  EXPECT_EQ(visibleCursor(), std::tuple(43, 62, true));
  // The selection must survive a page draw, since drawLine works from the same variable.
  EXPECT_EQ(currentLine, 65);
}

TEST_F(SettingLinesTest, PageTwoEndsWithTheCursorBehindTheSelectedLine) {
  currentPage = 2;
  currentLine = 14;
  drawPage();
  EXPECT_EQ(row(4), fullRow(blanks(4) + "Additional AFM settings"));
  EXPECT_EQ(row(5), fullRow(blanks(4) + "  fighter fuel usage:  10"));
  EXPECT_EQ(row(8), fullRow(blanks(4) + "Build torps in space (costs)"));
  EXPECT_EQ(row(11), fullRow(blanks(4) + "  Birdmen:      5"));
  EXPECT_EQ(row(21), fullRow(blanks(4) + "Cruise Missiles"));
  EXPECT_EQ(row(22), fullRow(blanks(4) + "  longrange torps: yes"));
  EXPECT_EQ(row(27), fullRow(blanks(4) + "  missile damage:  100"));
  for (int r = 28; r <= kScreenRows; ++r) EXPECT_EQ(row(r), fullRow("")) << r;
  EXPECT_EQ(visibleCursor(), std::tuple(22, 27, true));
  EXPECT_EQ(currentPage, 2);
  EXPECT_EQ(currentLine, 14);
}

}  // namespace
}  // namespace varnidex
