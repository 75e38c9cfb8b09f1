#include <gtest/gtest.h>

#include "screen/frame.hpp"
#include "tests/editor/editor_fixture.hpp"

namespace varnidex {
namespace {

class KeyLoopTest : public EditorTest {
 protected:
  // The screen as the entry point leaves it for the key loop.
  void SetUp() override {
    EditorTest::SetUp();
    drawHeader();
    drawFooter();
  }
};

TEST_F(KeyLoopTest, StartsOnLineOneWithTheCursorBehindItsValue) {
  EXPECT_EQ(runKeyLoop(), std::nullopt);
  EXPECT_EQ(terminal.presentedCursor.row, 4);
  EXPECT_EQ(terminal.presentedCursor.column, 27);
  EXPECT_TRUE(terminal.presentedCursor.visible);
  EXPECT_EQ(row(4).substr(4, 22), "Stargates enabled: yes");
}

TEST_F(KeyLoopTest, UpAndDownWrapAroundThePage) {
  const struct {
    int page;
    int line;
    ScanCode key;
    int selected;
  } cases[] = {
      {1, 1, Up, 65}, {1, 65, Down, 1}, {2, 1, Up, 19}, {2, 19, Down, 1}, {1, 30, Down, 31}};
  for (const auto& c : cases) {
    terminal.pressExtended(c.key);
    keysOn(c.page, c.line);
    EXPECT_EQ(currentLine, c.selected);
    EXPECT_EQ(currentPage, c.page);
  }
  // The newly selected line is drawn and carries the cursor: nova chance ends at column 23.
  EXPECT_EQ(screenState().row, 42);
  EXPECT_EQ(screenState().column, 23);
}

TEST_F(KeyLoopTest, CapitalLettersActLikeTheExtendedKeysAndSmallOnesDoNothing) {
  terminal.type("PPP");
  keysOn(1, 1);
  EXPECT_EQ(currentLine, 4);
  terminal.type("H");
  keysOn(1, 4);
  EXPECT_EQ(currentLine, 3);
  terminal.type("Q");
  keysOn(1, 3);
  EXPECT_EQ(currentPage, 2);
  terminal.type("I");
  keysOn(2, 5);
  EXPECT_EQ(currentPage, 1);
  EXPECT_EQ(currentLine, 1);

  const Grid before = screenState().grid;
  terminal.type("dhipqxz!");
  for (const ScanCode scan :
       {Left, Right, Home, End, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, ScanCode::Unknown}) {
    terminal.pressExtended(scan);
  }
  keysOn(1, 7);
  EXPECT_EQ(currentPage, 1);
  EXPECT_EQ(currentLine, 7);
  EXPECT_EQ(screenState().grid, before);
  EXPECT_EQ(config.image(), Config().image());
}

TEST_F(KeyLoopTest, PageKeysRedrawTheWholeScreenAndSelectLineOne) {
  terminal.pressExtended(PgDn);
  keysOn(1, 30);
  EXPECT_EQ(currentPage, 2);
  EXPECT_EQ(currentLine, 1);
  EXPECT_EQ(row(49).substr(71, 8), "page 2/2");
  EXPECT_EQ(row(4).substr(4, 23), "Additional AFM settings");
  EXPECT_EQ(row(40), fullRow(""));  // page 1's right block is gone
  // The cursor ends behind the value of line 1, which drawPage draws last.
  EXPECT_EQ(screenState().row, 5);
  EXPECT_EQ(screenState().column, 30);
  // After the clear the lines take the colours drawFooter left: bright white on black.
  EXPECT_EQ(cell(5, 5).fg, White);
  EXPECT_EQ(cell(5, 5).bg, Black);

  terminal.pressExtended(PgUp);
  keysOn(2, 7);
  EXPECT_EQ(currentPage, 1);
  EXPECT_EQ(currentLine, 1);
  EXPECT_EQ(row(49).substr(71, 8), "page 1/2");
}

TEST_F(KeyLoopTest, PageKeysBeyondTheLastPageChangeNothing) {
  drawPage();
  Grid before = screenState().grid;
  terminal.pressExtended(PgUp);
  keysOn(1, 9);
  EXPECT_EQ(currentLine, 9);
  EXPECT_EQ(screenState().grid, before);

  terminal.pressExtended(PgDn);
  keysOn(1, 9);
  before = screenState().grid;
  terminal.pressExtended(PgDn).type("Q");
  keysOn(2, 4);
  EXPECT_EQ(currentPage, 2);
  EXPECT_EQ(currentLine, 4);
  EXPECT_EQ(screenState().grid, before);
}

TEST_F(KeyLoopTest, CapitalDSavesLikeF10) {
  config.set_nova_delay(42);
  terminal.type("D");
  EXPECT_EQ(keysOn(1, 1), 0);
  EXPECT_EQ(terminal.outside, kSaveFarewell);
  Config saved;
  saved.load(directory.string());
  EXPECT_EQ(saved.get_nova_delay(), 42);
}

// A key that came right behind an Esc (typed quickly after it, or with Alt):
// in digit entry the Esc takes the entry back and the key then acts as
// itself; elsewhere it is a key nothing acts on, so that it never quits.
TEST_F(KeyLoopTest, AKeyRightBehindAnEscEndsDigitEntryAsEscAndThenActs) {
  terminal.type("5").pressExtended(Down).afterEsc();
  EXPECT_EQ(keysOn(1, 2), std::nullopt);
  EXPECT_EQ(valueOf(1, 2), 100);
  EXPECT_EQ(shownValue(1, 2, 4), " 100");
  EXPECT_EQ(currentLine, 3);

  // The digit starts a new entry on the value the Esc brought back.
  terminal.type("5").type("3").afterEsc().type("\r");
  EXPECT_EQ(keysOn(1, 2), std::nullopt);
  EXPECT_EQ(valueOf(1, 2), 1003);

  const Grid before = screenState().grid;
  terminal.type("x").afterEsc().pressExtended(Down).afterEsc().pressExtended(F10).afterEsc();
  terminal.press(kEnter).afterEsc().type("+").afterEsc();
  EXPECT_EQ(keysOn(1, 2), std::nullopt);
  EXPECT_EQ(currentLine, 2);
  EXPECT_EQ(valueOf(1, 2), 1003);
  EXPECT_EQ(screenState().grid, before);

  // Esc then F10 in an entry: the old value is saved.
  terminal.type("7").pressExtended(F10).afterEsc();
  EXPECT_EQ(keysOn(1, 2), 0);
  Config saved;
  saved.load(directory.string());
  EXPECT_EQ(saved.get_stargate_cost_tritanium(), 1003);
}

}  // namespace
}  // namespace varnidex
