// ScreenTest: a started 80x50 session on a FakeTerminal, cleared as at
// start-up, with the settings at their defaults and page 1 line 1 selected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "config/config.hpp"
#include "screen/program_state.hpp"
#include "terminal/text_screen.hpp"
#include "terminal/utf8.hpp"
#include "tests/support/fake_terminal.hpp"

namespace varnidex {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attachTerminal(&terminal);
    TextScreen::setVideoMode(3);
    TextScreen::setVideoModeRows(3, kScreenRows);
    TextScreen::clearScreen();
    config.setDefaults();
    gameDirectory = ".";
    savedCursorShape = kDefaultCursorShape;
    currentPage = 1;
    currentLine = 1;
  }
  void TearDown() override {
    attachTerminal(nullptr);
    notice = savedNotice;
  }

  static const Cell& cell(int row, int column) { return screenState().grid.cell(row, column); }
  static std::string row(int r) { return screenState().grid.row(r); }
  // UTF-8 text padded with blanks to the 80 cells of a row.
  static std::string fullRow(std::string text) {
    const auto cells = static_cast<int>(utf8::length(text));
    text.append(static_cast<std::size_t>(std::max(kScreenColumns - cells, 0)), ' ');
    return text;
  }
  // Where the user sees the cursor, as the terminal is shown it at the next key read:
  // (row, column, visible).
  std::tuple<int, int, bool> visibleCursor() {
    terminal.type("x");
    Console::readKey();
    const CursorState& cursor = terminal.presentedCursor;
    return {cursor.row, cursor.column, cursor.visible};
  }

  FakeTerminal terminal;

 private:
  decltype(notice) savedNotice = notice;
};

}  // namespace varnidex
