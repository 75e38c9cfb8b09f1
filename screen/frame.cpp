/*
 * Paints the bars above and below the setting lines through the TextScreen pen: position and
 * colours are set first, then text runs on from there. Both bars are padded from wherever the text
 * ended. The title reads notice up to its first zero byte, so unscrambleNotice must have run
 * before drawHeader. drawHeader leaves the background blue, while drawFooter puts it back to
 * black.
 */
#include "screen/frame.hpp"

#include <array>
#include <string>

#include "catalogue/setting_catalogue.hpp"
#include "config/version.hpp"
#include "screen/program_state.hpp"
#include "terminal/text_screen.hpp"
#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

// White with the blink bit and more above it: the colour is taken modulo 16.
constexpr int kWhiteNoBlink = White + 2 * kBlink;

struct HelpItem {
  const char* text;
  int colour;
};

constexpr std::array kHelpItems{
    HelpItem{"ESC ", Yellow},  HelpItem{"Exit, ", White},
    HelpItem{"F10 ", Yellow},  HelpItem{"Save & Exit, ", White},
    HelpItem{"PgDn ", Yellow}, HelpItem{"next page, ", White},
    HelpItem{"PgUp ", Yellow}, HelpItem{" previous page", White},
};

constexpr int kPageTextColumn = 72;

// Includes lastColumn itself; writes nothing if the text has already passed it.
void padWithBlanksTo(int lastColumn) {
  for (int c = TextScreen::getTextPosition().column; c <= lastColumn; ++c) TextScreen::outText(" ");
}

}  // namespace

void drawHeader() {
  TextScreen::setTextPosition(1, 1);
  TextScreen::setTextColor(kWhiteNoBlink);
  TextScreen::setBackgroundColor(kPaletteBlue);
  // "Varnidex v%s %s, editing: %-.10s", the directory cut at 10 characters.
  std::string title = "Varnidex v";
  title += kVersion;
  title += ' ';
  title += notice.data();
  title += ", editing: ";
  title += utf8::prefix(gameDirectory, 10);
  TextScreen::outText(title);
  padWithBlanksTo(kScreenColumns);
}

void drawFooter() {
  TextScreen::setTextPosition(49, 1);
  TextScreen::setBackgroundColor(kPaletteBlue);
  for (const HelpItem& item : kHelpItems) {
    TextScreen::setTextColor(item.colour);
    TextScreen::outText(item.text);
  }
  // The help texts take 62 columns, so blanks fill 63 to 71 and the page number starts at 72,
  // still in the last item's white.
  padWithBlanksTo(kPageTextColumn - 1);
  TextScreen::outText("page " + std::to_string(currentPage) + "/" + std::to_string(kPageCount));
  TextScreen::setBackgroundColor(kPaletteBlack);
}

}  // namespace varnidex
