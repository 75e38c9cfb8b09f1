/*
 * Draws the title bar, the key help bar and the setting lines into the screen grid and compares
 * text, colours and combining marks. The drawing functions take no arguments, so the tests steer
 * them through the shared gameDirectory and currentPage. FrameTest unscrambles the notice first,
 * while NoticeTest starts from its stored bytes. Colours left by one step carry into the next, so
 * the order of clear, header, footer and page matters.
 */
#include "screen/frame.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "screen/setting_lines.hpp"
#include "tests/screen/screen_fixture.hpp"

namespace varnidex {
namespace {

class FrameTest : public ScreenTest {
 protected:
  void SetUp() override {
    // The base fixture keeps a copy of notice and restores it in TearDown, so the next line starts
    // from the stored bytes in each test.
    ScreenTest::SetUp();
    unscrambleNotice();
  }
  static std::string titleStart() {
    // These are 69 columns, so the directory starts in column 70 and ten characters of it end in
    // column 79.
    return "Varnidex v1.13 (c) 2026 the Varnidex team - for game hosts, editing: ";
  }
};

constexpr std::string_view kHelp = "ESC Exit, F10 Save & Exit, PgDn next page, PgUp  previous page";

using NoticeTest = ScreenTest;

TEST_F(NoticeTest, UnscramblesEveryByteTo43PrintableCharacters) {
  const auto stored = notice;
  unscrambleNotice();
  // The string stops at the first zero byte, so a character that came out as zero too early shows
  // up as a wrong length.
  const std::string shown = notice.data();
  EXPECT_EQ(shown.size(), kNoticeLength);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_TRUE(shown[i] >= 0x20 && shown[i] < 0x7F) << i;
    EXPECT_NE(shown[i], stored[i]) << i;
  }
}

TEST_F(FrameTest, TheTitleBarFillsRowOneInBrightWhiteOnBlue) {
  drawHeader();
  EXPECT_EQ(row(1), fullRow(titleStart() + "."));
  for (int c = 1; c <= kScreenColumns; ++c) {
    // The cell's own character goes into the expected value, which leaves the colours and the
    // blink flag to be compared.
    EXPECT_EQ(cell(1, c), (Cell{cell(1, c).ch, 15, 1, false})) << c;
  }
  EXPECT_EQ(row(2), fullRow(""));
}

TEST_F(FrameTest, TheTitleShowsAtMostTenCharactersOfTheGameDirectory) {
  struct Case {
    const char* directory;
    const char* shown;
  };
  // The cut counts characters, not bytes: "Spiele/Äst" is ten characters in eleven bytes. Escape
  // and bell turn into question marks and count as one each.
  for (const Case c : {Case{"0123456789", "0123456789"}, Case{"/home/games/planets", "/home/game"},
                       Case{"Spiele/Ästhetik", "Spiele/Äst"},
                       Case{"日本語のゲームディレクトリ", "日本語のゲームディレ"},
                       Case{"dir\x1b[2J\x07", "dir?[2J?"}, Case{"", ""}}) {
    gameDirectory = c.directory;
    drawHeader();
    EXPECT_EQ(row(1), fullRow(titleStart() + c.shown)) << c.directory;
    EXPECT_EQ(cell(1, kScreenColumns).bg, 1) << c.directory;
  }
}

// A directory name stored decomposed, as some file systems hand names over.
TEST_F(FrameTest, ACombiningMarkJoinsTheLetterBeforeItAndTheCutCountsLetters) {
  const int first = static_cast<int>(titleStart().size()) + 1;  // the directory's first column
  const struct {
    const char* directory;
    const char* shown;
    int markedColumn;  // of the directory, from 1; 0 for none
    std::array<char32_t, kMarksPerCell> marks;
  } cases[] = {
      {"Cafe\u0301", "Cafe\u0301", 4, {0x301}},
      {"Cafe\u0301-de-Paris", "Cafe\u0301-de-Pa", 4, {0x301}},  // ten letters, not eleven
      {"0123456789\u0301\u0323x", "0123456789\u0301\u0323", 10, {0x301, 0x323}},
      {"0123456789x\u0301", "0123456789", 0, {}},  // the mark goes with its letter
      {"e\u0301\u0302\u0323\u0300", "e\u0301\u0302\u0323", 1, {0x301, 0x302, 0x323}},  // three
      {"\u65e5\u0301\u672c", "\u65e5\u0301\u672c", 1, {0x301}},  // a wide letter's too
  };
  for (const auto& c : cases) {
    gameDirectory = c.directory;
    drawHeader();
    EXPECT_EQ(row(1), fullRow(titleStart() + c.shown)) << c.directory;
    for (int column = first; column <= kScreenColumns; ++column) {
      // A markedColumn of 4 means screen column 73. A value of 0 gives column 69, before the loop
      // starts, so no cell may carry a mark.
      const bool marked = column == first + c.markedColumn - 1;
      const std::array<char32_t, kMarksPerCell> none{};
      EXPECT_EQ(cell(1, column).marks, marked ? c.marks : none) << c.directory << " " << column;
    }
  }
  // A later letter written over a marked cell takes its place, marks and all.
  gameDirectory = ".";
  // The last case left its mark in the directory's first column, which is where the dot now lands.
  drawHeader();
  EXPECT_EQ(row(1), fullRow(titleStart() + "."));
}

TEST_F(FrameTest, TheKeyHelpBarColoursEachItemAndLeavesColumn80Alone) {
  drawFooter();
  // The help text takes 62 columns, the gap 9 and the page number 8, which ends the bar in column
  // 79.
  EXPECT_EQ(row(49), fullRow(std::string(kHelp) + "         page 1/2"));

  struct Item {
    int from, to;
    std::uint8_t fg;
  };
  // Key names are in colour 14 and their descriptions in 15, each range including the blanks that
  // follow. The last range also covers the page number.
  for (const Item item : {Item{1, 4, 14}, Item{5, 10, 15}, Item{11, 14, 14}, Item{15, 27, 15},
                          Item{28, 32, 14}, Item{33, 43, 15}, Item{44, 48, 14}, Item{49, 79, 15}}) {
    for (int c = item.from; c <= item.to; ++c) {
      EXPECT_EQ(cell(49, c).fg, item.fg) << c;
      EXPECT_EQ(cell(49, c).bg, 1) << c;
      EXPECT_FALSE(cell(49, c).blink) << c;
    }
  }
  EXPECT_EQ(cell(49, 80), (Cell{U' ', 7, 0, false}));
  EXPECT_EQ(row(50), fullRow(""));
}

TEST_F(FrameTest, OnlyThePageNumberChangesWithThePage) {
  drawHeader();
  drawFooter();
  const std::string title = row(1);
  currentPage = 2;
  drawHeader();
  drawFooter();
  EXPECT_EQ(row(1), title);
  EXPECT_EQ(row(49), fullRow(std::string(kHelp) + "         page 2/2"));
}

TEST_F(FrameTest, TheFooterLeavesBrightWhiteOnBlackForTheNextClear) {
  drawHeader();
  drawFooter();
  // clearScreen fills with the current colours, so a blue background left here would spread over
  // the next page.
  EXPECT_EQ(screenState().fg, 15);
  EXPECT_EQ(screenState().bg, 0);
  EXPECT_FALSE(screenState().blink);
}

// Start-up clears in the grey of the mode change; a page change clears after
// the footer has left bright white, and the lines take those colours.
TEST_F(FrameTest, LinesShowGreyOnTheFirstScreenAndBrightWhiteAfterAPageChange) {
  drawHeader();
  drawFooter();
  drawPage();
  EXPECT_EQ(cell(4, 5), (Cell{U'S', 7, 0, false}));
  EXPECT_EQ(cell(4, 24), (Cell{U'y', 7, 0, false}));

  currentPage = 2;
  TextScreen::clearScreen();
  drawHeader();
  drawFooter();
  drawPage();
  EXPECT_EQ(row(22), fullRow("      longrange torps: yes"));
  EXPECT_EQ(cell(22, 7), (Cell{U'l', 15, 0, false}));
  // The footer does not write column 80, so this cell shows the colours that clearScreen took over
  // from the previous footer.
  EXPECT_EQ(cell(49, 80), (Cell{U' ', 15, 0, false}));
  EXPECT_EQ(cell(1, 1), (Cell{U'V', 15, 1, false}));
}

}  // namespace
}  // namespace varnidex
