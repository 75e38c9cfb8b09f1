/*
 * Exercises the text screen and the console that share one grid, one position and one set of
 * current colours. TextScreen::outText paints cells in the current colours, while Console output
 * changes characters and keeps the colours already there. Output inside a session stays in the
 * grid until Console::readKey presents it to the terminal; outside a session it goes to the
 * terminal directly. The fixture has already started a session and cleared the screen, so a test
 * begins at row 1, column 1 in grey on black.
 */
#include "terminal/text_screen.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>
#include <string>

#include "tests/screen/screen_fixture.hpp"

namespace varnidex {
namespace {

using TextScreenTest = ScreenTest;

TEST_F(TextScreenTest, OutTextPaintsItsCellsInTheCurrentColours) {
  TextScreen::setTextColor(14);
  TextScreen::setBackgroundColor(kPaletteBlue);
  TextScreen::setTextPosition(3, 10);
  TextScreen::outText("ab");

  EXPECT_EQ(row(3), fullRow("         ab"));
  EXPECT_EQ(cell(3, 10), (Cell{U'a', 14, 1, false}));
  EXPECT_EQ(cell(3, 11), (Cell{U'b', 14, 1, false}));
  // The cell behind the text keeps the grey on black of the first clear.
  EXPECT_EQ(cell(3, 12), (Cell{U' ', 7, 0, false}));
  EXPECT_EQ(TextScreen::getTextPosition().column, 12);
}

TEST_F(TextScreenTest, TextColourIsTheLowFourBitsAndBlinkIsBitFour) {
  struct Case {
    int value;
    std::uint8_t fg;
    bool blink;
  };
  // 47 is 32 + 15: the low four bits give 15 and bit four is clear, so it does not blink. 31 is 16
  // + 15 and blinks in the same colour; 16 alone blinks in colour 0.
  for (const Case c : {Case{47, 15, false}, Case{16, 0, true}, Case{14, 14, false},
                       Case{15, 15, false}, Case{31, 15, true}}) {
    TextScreen::setTextColor(c.value);
    TextScreen::setTextPosition(1, 1);
    TextScreen::outText("x");
    EXPECT_EQ(cell(1, 1).fg, c.fg) << c.value;
    EXPECT_EQ(cell(1, 1).blink, c.blink) << c.value;
  }
}

TEST_F(TextScreenTest, BackgroundPaletteValuesGiveBlueAndBlack) {
  TextScreen::setBackgroundColor(kPaletteBlue);
  TextScreen::outText("b");
  TextScreen::setBackgroundColor(kPaletteBlack);
  TextScreen::outText("k");
  // Both letters follow the fixture's clear without a position being set, so they stand in columns
  // 1 and 2.
  EXPECT_EQ(cell(1, 1).bg, 1);
  EXPECT_EQ(cell(1, 2).bg, 0);
}

TEST_F(TextScreenTest, ClearScreenFillsWithTheCurrentColoursAndGoesHome) {
  TextScreen::setTextColor(15);
  TextScreen::setBackgroundColor(kPaletteBlack);
  TextScreen::setTextPosition(20, 20);
  TextScreen::outText("gone");
  TextScreen::clearScreen();

  for (int r = 1; r <= kScreenRows; ++r) {
    // ASSERT stops at the first wrong cell; EXPECT could report 4000 of them.
    for (int c = 1; c <= kScreenColumns; ++c) ASSERT_EQ(cell(r, c), (Cell{U' ', 15, 0, false}));
  }
  EXPECT_EQ(TextScreen::getTextPosition().row, 1);
  EXPECT_EQ(TextScreen::getTextPosition().column, 1);
}

TEST_F(TextScreenTest, ConsoleOutputTakesTheColoursItsCellsAlreadyHave) {
  TextScreen::setTextColor(14);
  TextScreen::setBackgroundColor(kPaletteBlue);
  TextScreen::setTextPosition(3, 1);
  TextScreen::outText("AB");
  // Colour 1 with blink on black would be visible in the cells if console output used the current
  // colours.
  TextScreen::setTextColor(1 + 16);
  TextScreen::setBackgroundColor(kPaletteBlack);
  TextScreen::setTextPosition(3, 1);
  Console::writeText("xyz");

  EXPECT_EQ(row(3), fullRow("xyz"));
  // Column 2 was painted by outText and keeps 14 on blue. Column 3 was not, so the z appears in
  // the grey of the clear.
  EXPECT_EQ(cell(3, 2), (Cell{U'y', 14, 1, false}));
  EXPECT_EQ(cell(3, 3), (Cell{U'z', 7, 0, false}));
}

TEST_F(TextScreenTest, BackspaceMovesOneColumnLeftWithoutErasing) {
  TextScreen::setTextPosition(2, 1);
  Console::writeText("12345");
  TextScreen::setTextPosition(2, 1);
  // The 7 and three blanks replace "1234" and leave the 5. Three backspaces then move from column
  // 5 to column 2, and the blanks stay blank.
  Console::writeText("7   \b\b\b");

  EXPECT_EQ(row(2), fullRow("7   5"));
  EXPECT_EQ(TextScreen::getTextPosition().column, 2);

  TextScreen::setTextPosition(3, 1);
  // At column 1 a backspace has nowhere to go, so the A lands in column 1.
  Console::writeText("\bA");
  EXPECT_EQ(row(3), fullRow("A"));
}

TEST_F(TextScreenTest, NothingWrapsPastColumn80ButTheColumnStillAdvances) {
  TextScreen::setTextPosition(3, 78);
  Console::writeText("abcdef");
  // Six characters from column 78 lead to column 84, though just a, b and c fit on the row. The
  // column must count the lost ones too, or the six backspaces below would not return to 78, where
  // Z replaces a.
  EXPECT_EQ(TextScreen::getTextPosition().column, 84);
  Console::writeText("\b\b\b\b\b\bZ");
  TextScreen::setTextPosition(4, 79);
  TextScreen::outText("123");

  EXPECT_EQ(row(3), fullRow(std::string(77, ' ') + "Zbc"));
  EXPECT_EQ(row(4), fullRow(std::string(78, ' ') + "12"));
  EXPECT_EQ(row(5), fullRow(""));
  EXPECT_EQ(TextScreen::getTextPosition().column, 82);
}

TEST_F(TextScreenTest, ControlCharactersAndInvalidUtf8ShowAsQuestionMarks) {
  TextScreen::setTextPosition(1, 1);
  // The literal is split after \x7f because the c that follows would otherwise be read as another
  // hex digit. The two bytes at the end begin a three-byte character that is cut short, and they
  // give two question marks.
  TextScreen::outText(
      "a\tb\x1b[2J\x7f"
      "c\xff\xc3\xa9\xe2\x82");
  TextScreen::setTextPosition(2, 1);
  // Carriage return and line feed do not move the position inside a session; they are shown as
  // question marks like other control characters.
  Console::writeText("\r\n\x01\xc0\xaf.");

  EXPECT_EQ(row(1), fullRow("a?b?[2J?c?é??"));
  EXPECT_EQ(row(2), fullRow("?????."));
}

TEST_F(TextScreenTest, NonAsciiLettersTakeOneCellEach) {
  Console::writeText("Grüße");
  TextScreen::setTextPosition(2, 1);
  TextScreen::outText("日本 Ω");

  EXPECT_EQ(cell(1, 3).ch, U'ü');
  EXPECT_EQ(row(1), fullRow("Grüße"));
  EXPECT_EQ(row(2), fullRow("日本 Ω"));
  // Four characters lead to column 5: the two Japanese ones count as one cell each, although
  // terminals usually show them two columns wide.
  EXPECT_EQ(TextScreen::getTextPosition().column, 5);
}

TEST_F(TextScreenTest, WidthPadsOnlyTheNextItemOnTheLeft) {
  // The width is used up by the next item: 42 is padded to five columns and the 7 after it is not.
  // Text takes a width in the same way.
  Console::setWidth(5);
  Console::writeInteger(42);
  Console::writeInteger(7);
  Console::setWidth(4);
  Console::writeText("ab");
  Console::writeText("|");
  EXPECT_EQ(row(1), fullRow("   427  ab|"));
}

TEST_F(TextScreenTest, IntegersAreWrittenInFullWithTheirSign) {
  struct Case {
    int width;
    std::int32_t value;
    const char* shown;
  };
  // The width is a minimum, so longer numbers are not cut. The smallest 32-bit value has no
  // positive counterpart in 32 bits, which makes it the edge case for writing the sign and digits
  // apart.
  for (const Case c :
       {Case{4, -5, "  -5"}, Case{3, -32768, "-32768"}, Case{2, 12345, "12345"}, Case{0, 0, "0"},
        Case{1, std::numeric_limits<std::int32_t>::min(), "-2147483648"}}) {
    TextScreen::clearScreen();
    Console::setWidth(c.width);
    Console::writeInteger(c.value);
    EXPECT_EQ(row(1), fullRow(c.shown)) << c.value;
  }
}

TEST_F(TextScreenTest, FixedRealsHaveTheSetPrecisionUntilChanged) {
  // Precision and fixed notation are set once and hold for the whole loop, whereas the width has
  // to be set again for each number.
  Console::setPrecision(2);
  Console::setFixed();
  struct Case {
    double value;
    const char* shown;
  };
  // Values are rounded, not cut: 2.999 gives 3.00. The sign of a NaN is shown, and "nan" and "inf"
  // are padded to the width like numbers.
  for (const Case c :
       {Case{1.2, "1.20"}, Case{3.0, "3.00"}, Case{2.999, "3.00"}, Case{-1.5, "-1.50"},
        Case{123.456, "123.46"}, Case{std::numeric_limits<double>::quiet_NaN(), " nan"},
        Case{-std::numeric_limits<double>::quiet_NaN(), "-nan"},
        Case{std::numeric_limits<double>::infinity(), " inf"}}) {
    TextScreen::clearScreen();
    Console::setWidth(4);
    Console::writeReal(c.value);
    EXPECT_EQ(row(1), fullRow(c.shown)) << c.value;
  }
}

#ifndef _WIN32
// The Windows program does not take the user's locale at all.
TEST_F(TextScreenTest, RealsKeepTheirDecimalPointInALocaleWithADecimalComma) {
  // scripts/setup makes this locale.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the locale de_DE.UTF-8 is missing: scripts/setup makes it";
  // The result is kept and asserted further down, after the locale is back to "C". A failing
  // ASSERT leaves the test at once, and the locale belongs to the whole process, so later tests
  // would inherit it.
  const bool comma = std::string(std::localeconv()->decimal_point) == ",";
  Console::setPrecision(2);
  Console::setFixed();
  Console::setWidth(4);
  Console::writeReal(1.2);
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(comma) << "de_DE.UTF-8 has no decimal comma here";
  EXPECT_EQ(row(1), fullRow("1.20"));
}
#endif

TEST_F(TextScreenTest, AHugeRealRunsOffTheRowWithoutSpilling) {
  Console::setPrecision(2);
  Console::setFixed();
  TextScreen::setTextPosition(12, 24);
  Console::writeReal(1e300);

  // Only the leading 1 is compared, because 1e300 has no exact binary form and its later digits
  // are not all zeros.
  EXPECT_EQ(row(12).substr(0, 24), std::string(23, ' ') + "1");
  EXPECT_NE(cell(12, 80).ch, U' ');
  EXPECT_EQ(row(13), fullRow(""));
  // 1e300 has 301 digits before the point; the point and two decimals add 3.
  EXPECT_EQ(TextScreen::getTextPosition().column, 24 + 301 + 3);
}

TEST_F(TextScreenTest, ModeChangesStartAndEndTheSessionInGreyOnBlackAtHome) {
  EXPECT_EQ(terminal.beginCount, 1);
  // Mode -1 ends the session that the fixture began and mode 3 begins another. Both reset the
  // colours and the position, which are set to other values before each change.
  for (const int mode : {-1, 3}) {
    TextScreen::setTextColor(14);
    TextScreen::setBackgroundColor(kPaletteBlue);
    TextScreen::setTextPosition(5, 5);
    TextScreen::setVideoMode(mode);
    EXPECT_EQ(screenState().fg, 7) << mode;
    EXPECT_EQ(screenState().bg, 0) << mode;
    EXPECT_EQ(TextScreen::getTextPosition().row, 1) << mode;
    EXPECT_EQ(TextScreen::getTextPosition().column, 1) << mode;
  }
  EXPECT_EQ(terminal.endCount, 1);
  EXPECT_EQ(terminal.beginCount, 2);
}

TEST_F(TextScreenTest, ConsoleOutputOutsideTheSessionGoesToTheTerminalsOutside) {
  TextScreen::setVideoMode(-1);
  Console::writeText("Thank you for using Varnidex.\n");
  // Outside a session the line feed is passed on as it is, not turned into a question mark, and
  // the grid stays empty.
  EXPECT_EQ(terminal.outside, "Thank you for using Varnidex.\n");
  EXPECT_EQ(row(1), fullRow(""));
}

TEST_F(TextScreenTest, ExitProgramEndsThroughTheTerminalAndCarriesItsStatusOut) {
  // Stays empty if exitProgram returns without throwing, so the comparison with 3 fails in that
  // case too.
  std::optional<int> status;
  try {
    Console::exitProgram(3);
  } catch (const ProgramEnded& ended) {
    status = ended.status;
  }
  EXPECT_EQ(status, 3);
  EXPECT_EQ(terminal.endedWith, 3);
  EXPECT_EQ(terminal.flushAtExitCount, 1);
}

TEST_F(TextScreenTest, ReadKeyPresentsTheGridAndTheCursor) {
  terminal.type("ab");
  TextScreen::setTextPosition(7, 12);
  Console::writeText("Z");
  // This read is what brings the Z to the terminal, along with the cursor one column behind it.
  EXPECT_EQ(Console::readKey(), 'a');
  ASSERT_TRUE(terminal.presentedGrid.has_value());
  EXPECT_EQ(terminal.presentedGrid->row(7), fullRow(std::string(11, ' ') + "Z"));
  EXPECT_EQ(terminal.presentedCursor.row, 7);
  EXPECT_EQ(terminal.presentedCursor.column, 13);
  EXPECT_TRUE(terminal.presentedCursor.visible);

  TextScreen::setCursorShape(kHiddenCursor);
  EXPECT_EQ(Console::readKey(), 'b');
  EXPECT_FALSE(terminal.presentedCursor.visible);
  // Two key reads give two presentations; writing text and changing the cursor shape add none.
  EXPECT_EQ(terminal.presentCount, 2);
}

TEST_F(TextScreenTest, AnExtendedKeyIsReadAsZeroThenItsScanCode) {
  // Three key presses take five reads: an extended key gives 0 and then its scan code, Enter gives
  // a single 13. The sixth read throws, which shows that nothing is left over.
  terminal.pressExtended(ScanCode::Up).press(kEnter).pressExtended(ScanCode::F10);
  EXPECT_EQ(Console::readKey(), 0);
  EXPECT_EQ(Console::readKey(), 72);
  EXPECT_EQ(Console::readKey(), 13);
  EXPECT_EQ(Console::readKey(), 0);
  EXPECT_EQ(Console::readKey(), 68);
  EXPECT_THROW(Console::readKey(), ScriptEnded);
}

}  // namespace
}  // namespace varnidex
