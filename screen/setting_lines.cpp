/*
 * Draws catalogue entries with their current config values. The shared currentPage and currentLine
 * choose what drawLine draws, so drawPage steps currentLine through the page and then puts the
 * selection back.
 */
#include "screen/setting_lines.hpp"

#include "screen/program_state.hpp"
#include "terminal/text_screen.hpp"

namespace varnidex {

namespace {

void writeValue(const SettingLine& entry) {
  switch (entry.format) {
    case ValueFormat::Flag:
    case ValueFormat::ThreeState:
      Console::writeText(config.text(entry.field, entry.race));
      break;
    case ValueFormat::Number:
      Console::setWidth(entry.width);
      Console::writeInteger(config.value(entry.field, entry.race));
      break;
    case ValueFormat::Real:
      Console::setPrecision(2);
      Console::setFixed();
      Console::setWidth(entry.width);
      Console::writeReal(config.real(entry.field));
      break;
  }
  // If a three-state text becomes two characters shorter, the blanks cover the leftovers and the
  // backspaces return the cursor to the value's end.
  if (entry.format != ValueFormat::Flag) Console::writeText(blankAndBack);
}

}  // namespace

void drawLine() {
  TextScreen::setCursorShape(kHiddenCursor);
  if (const SettingLine* entry = findLine(currentPage, currentLine)) {
    if (entry->heading != nullptr) {
      TextScreen::setTextPosition(entry->row - 1, entry->column);
      Console::writeText(entry->heading);
    }
    TextScreen::setTextPosition(entry->row, entry->column);
    Console::writeText(entry->label);
    writeValue(*entry);
  }
  TextScreen::setCursorShape(savedCursorShape);
}

void drawPage() {
  const std::int16_t selected = currentLine;
  // The page number indexes linesOnPage directly, so an unknown page counts as having no lines.
  const bool known = currentPage >= 1 && currentPage <= kPageCount;
  const std::int16_t count = known ? linesOnPage[static_cast<std::size_t>(currentPage)] : 0;
  for (std::int16_t line = 1; line <= count; ++line) {
    currentLine = line;
    drawLine();
  }
  currentLine = selected;
  drawLine();
}

}  // namespace varnidex
