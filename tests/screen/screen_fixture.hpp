// ScreenTest: a started 80x50 session on a FakeTerminal, cleared as at
// start-up, with the settings at their defaults and page 1 line 1 selected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/config.hpp"
#include "screen/program_state.hpp"
#include "screen/text_screen.hpp"
#include "tests/screen/fake_terminal.hpp"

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
  // Text padded with blanks to the full width of a row.
  static std::string fullRow(std::string text) {
    text.resize(kScreenColumns, ' ');
    return text;
  }
  // Where the user sees the cursor: what the terminal is shown at the next key read.
  CursorState visibleCursor() {
    terminal.type("x");
    Console::readKey();
    return terminal.presentedCursor;
  }

  FakeTerminal terminal;

 private:
  decltype(notice) savedNotice = notice;
};

}  // namespace varnidex
