#include "editor/program.hpp"

#include <array>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "editor/key_loop.hpp"
#include "editor/status_text.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "terminal/text_screen.hpp"
#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

// The status row as it was before a message covered it.
std::optional<std::array<Cell, kScreenColumns>> coveredStatusRow;

// "Not saved: PATH: REASON" as wide as the columns the terminal shows now,
// then blank to the end of the row. A later resize does not fit it again.
std::string saveFailureText(const SaveResult& result) {
  const auto width = static_cast<std::size_t>(TextScreen::visibleColumns());
  std::string text =
      fitPathMessage("Not saved: ", settingsPath(gameDirectory), result.reason, width);
  const std::size_t length = utf8::length(text);
  if (length < kScreenColumns) text.append(kScreenColumns - length, ' ');
  return text;
}

void showSaveFailure(const SaveResult& result) {
  ScreenState& screen = screenState();
  if (!coveredStatusRow) {
    coveredStatusRow.emplace();
    for (int c = 1; c <= kScreenColumns; ++c) {
      (*coveredStatusRow)[static_cast<std::size_t>(c - 1)] = screen.grid.cell(kStatusRow, c);
    }
  }
  // Written without disturbing the colours and the text position that the
  // rest of the screen relies on.
  const ScreenState saved = screen;
  TextScreen::setTextPosition(kStatusRow, 1);
  TextScreen::setTextColor(White);
  TextScreen::setBackgroundColor(kPaletteRed);
  TextScreen::outText(saveFailureText(result));
  screen.row = saved.row;
  screen.column = saved.column;
  screen.fg = saved.fg;
  screen.bg = saved.bg;
  screen.blink = saved.blink;
}

[[noreturn]] void leave(std::string_view farewell) {
  TextScreen::setVideoMode(-1);
  Console::writeText(farewell);
  Console::exitProgram(0);
}

}  // namespace

bool runEditor(int argc, const char* const* argv) {
  gameDirectory = argc == 2 ? argv[1] : ".";
  config.load(gameDirectory);
  savedCursorShape = TextScreen::getCursorShape();
  if (!TextScreen::setVideoMode(3)) return false;
  TextScreen::setVideoModeRows(3, kScreenRows);
  TextScreen::clearScreen();
  unscrambleNotice();
  drawHeader();
  drawFooter();
  keyLoop();
}

void quitWithoutSaving() {
  leave(kQuitFarewell);
}

void saveAndQuit() {
  const SaveResult result = config.save(gameDirectory);
  if (!result.saved) {
    showSaveFailure(result);
    return;
  }
  leave(kSaveFarewell);
}

void clearStatusMessage() {
  if (!coveredStatusRow) return;
  for (int c = 1; c <= kScreenColumns; ++c) {
    screenState().grid.cell(kStatusRow, c) = (*coveredStatusRow)[static_cast<std::size_t>(c - 1)];
  }
  coveredStatusRow.reset();
}

}  // namespace varnidex
