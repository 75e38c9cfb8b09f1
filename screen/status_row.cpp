/*
 * Writes a message over the status row of the shared screen grid and later restores the cells
 * beneath. Whether statusCovered holds a value is the sole record that a message is up.
 */
#include "screen/status_row.hpp"

#include <tuple>

#include "terminal/text_screen.hpp"

namespace varnidex {

void showStatusMessage(std::string_view text) {
  ScreenState& screen = screenState();
  // Only the first message saves the row; saving again would store the earlier message as the
  // covered content.
  if (!screen.statusCovered) {
    screen.statusCovered.emplace();
    for (int c = 1; c <= kScreenColumns; ++c) {
      (*screen.statusCovered)[static_cast<std::size_t>(c - 1)] = screen.grid.cell(kStatusRow, c);
    }
  }
  // Copies, not references, so the calls below cannot alter them.
  const auto pen = std::tuple{screen.row, screen.column, screen.fg, screen.bg, screen.blink};
  TextScreen::setTextPosition(kStatusRow, 1);
  TextScreen::setTextColor(White);
  TextScreen::setBackgroundColor(kPaletteRed);
  TextScreen::outText(text);
  std::tie(screen.row, screen.column, screen.fg, screen.bg, screen.blink) = pen;
}

void clearStatusMessage() {
  ScreenState& screen = screenState();
  if (!screen.statusCovered) return;
  for (int c = 1; c <= kScreenColumns; ++c) {
    screen.grid.cell(kStatusRow, c) = (*screen.statusCovered)[static_cast<std::size_t>(c - 1)];
  }
  screen.statusCovered.reset();
}

bool statusMessageShown() {
  return screenState().statusCovered.has_value();
}

}  // namespace varnidex
