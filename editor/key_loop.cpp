#include "editor/key_loop.hpp"

#include "editor/edit_actions.hpp"
#include "editor/program.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "screen/status_row.hpp"
#include "terminal/text_screen.hpp"

namespace varnidex {

namespace {

constexpr auto kActionOfByte = [] {
  std::array<KeyAction, 256> table{};
  for (const KeyBinding& binding : kKeyBindings) {
    for (int key = binding.first; key <= binding.last; ++key) {
      table[static_cast<std::size_t>(key)] = binding.action;
    }
  }
  return table;
}();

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

KeyAction actionOf(std::uint8_t key) {
  return kActionOfByte[key];
}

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
  }
}

void keyLoop() {
  drawPage();
  // Right behind the value of line 1 of page 1 (label at column 5, 19
  // characters, a value of 3): drawPage left the text position behind the
  // last line it drew, and the first key's output must start at line 1.
  TextScreen::setTextPosition(4, 27);
  for (;;) dispatchKey(Console::readKey());
}

}  // namespace varnidex
