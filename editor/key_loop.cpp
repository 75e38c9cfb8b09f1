#include "editor/key_loop.hpp"

#include <string_view>

#include "editor/edit_actions.hpp"
#include "editor/key_map.hpp"
#include "editor/program.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "screen/status_row.hpp"
#include "terminal/text_screen.hpp"

namespace varnidex {

namespace {

// Right behind the value of line 1 of page 1: its label at column 5, 19
// characters long, then a Flag value of 3 characters.
constexpr TextScreen::Position kFirstValueEnd{4, 27};
static_assert(kSettingLines[0].page == 1 && kSettingLines[0].line == 1 &&
                  kSettingLines[0].row == kFirstValueEnd.row &&
                  kSettingLines[0].format == ValueFormat::Flag &&
                  kSettingLines[0].column + std::string_view(kSettingLines[0].label).size() + 3 ==
                      kFirstValueEnd.column,
              "the key loop starts right behind the value of line 1 of page 1");

std::int16_t pageLines() {
  return linesOnPage[static_cast<std::size_t>(currentPage)];
}

void moveLine(int delta) {
  currentLine = static_cast<std::int16_t>(currentLine + delta);
  fixLine();
}

void changePage(int delta) {
  const int page = currentPage + delta;
  if (page < 1 || page > kPageCount) return;
  currentLine = 1;
  currentPage = static_cast<std::int16_t>(page);
  TextScreen::clearScreen();
  drawHeader();
  drawFooter();
  drawPage();
}

}  // namespace

void fixLine() {
  if (currentLine == 0) currentLine = pageLines();
  if (currentLine > pageLines()) currentLine = 1;
  drawLine();
}

void dispatchKey(std::uint8_t key) {
  // An extended key comes as 0 and then its scan code: the key is the scan
  // code, and the 0 alone must neither end a message nor answer a question.
  if (key == 0) return;
  const KeyAction action = actionOf(key);
  clearStatusMessage();
  if (action != KeyAction::SaveAndQuit) cancelReplaceQuestion();
  switch (action) {
    case KeyAction::None:
      break;
    case KeyAction::TypeNumber:
      typeNumber(key);
      break;
    case KeyAction::ToggleLine:
      toggleLine();
      break;
    case KeyAction::StepUp:
      stepUp();
      break;
    case KeyAction::StepDown:
      stepDown();
      break;
    case KeyAction::Quit:
      quitWithoutSaving();
      break;
    case KeyAction::SaveAndQuit:
      saveAndQuit();
      break;
    case KeyAction::LineUp:
      moveLine(-1);
      break;
    case KeyAction::LineDown:
      moveLine(+1);
      break;
    case KeyAction::PageUp:
      changePage(-1);
      break;
    case KeyAction::PageDown:
      changePage(+1);
      break;
    case KeyAction::DescribeLine:
      describeSelectedLine();
      break;
  }
}

void keyLoop() {
  drawPage();
  // drawPage left the text position behind the last line it drew, and the
  // first key's output must start at line 1.
  TextScreen::setTextPosition(kFirstValueEnd.row, kFirstValueEnd.column);
  for (;;) dispatchKey(Console::readKey());
}

}  // namespace varnidex
