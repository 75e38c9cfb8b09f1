// Fuzzes the settings file: any bytes load, draw on both pages and save back.
// The saved image is the input's first 174 bytes over the defaults.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "config/config.hpp"
#include "fuzz/fuzz_support.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "terminal/text_screen.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::fuzz {
namespace {

// Compares cell by cell and stops at the first difference; an empty text matches. The cast to
// unsigned char keeps a byte of 0x80 or more from turning negative where char is signed.
bool textAt(const Grid& grid, int row, int column, const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t i = 0; i < length; ++i) {
    if (grid.cell(row, column + static_cast<int>(i)).ch != static_cast<unsigned char>(text[i]))
      return false;
  }
  return true;
}

// Draws a page as the key loop shows it after a page change, and checks that
// every label and heading of the page is still whole, whatever the values.
void drawAndCheckPage(std::int16_t page) {
  currentPage = page;
  currentLine = 1;
  TextScreen::clearScreen();
  drawHeader();
  drawFooter();
  drawPage();
  require(currentPage == page && currentLine == 1, "drawing leaves the selection alone");
  const Grid& grid = screenState().grid;
  for (const SettingLine& line : kSettingLines) {
    if (line.page != page) continue;
    require(textAt(grid, line.row, line.column, line.label), "no value overwrites a label");
    if (line.heading != nullptr) {
      require(textAt(grid, line.row - 1, line.column, line.heading),
              "no value overwrites a heading");
    }
  }
  // Rows and columns count from 1, and cells outside any label or value are checked too.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = grid.cell(row, column);
      require(printable(cell.ch), "only printable characters reach the screen");
      require(cell.fg < 16 && cell.bg < 16, "colours are DOS colours");
    }
  }
}

}  // namespace
}  // namespace varnidex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnidex;
  using namespace varnidex::fuzz;
  // Static, so that both directories are made on the first input and reused by later ones; from
  // the second input on, the save meets the file that the input before left in target.
  static const support::ScratchDir source(support::ScratchDir::Place::memory);
  static const support::ScratchDir target(support::ScratchDir::Place::memory);

  support::writeBytes(source.settingsFile(), {data, size});
  // Worked out without load: a 3-byte input replaces bytes 0 to 2 and leaves the other 171 at
  // their defaults, while a 200-byte input gives only its first 174.
  Config::Image expected = Config{}.image();
  std::copy_n(data, std::min(size, expected.size()), expected.begin());

  // config outlives a call, so what the input before loaded is cleared first.
  config.setDefaults();
  config.load(source.path().string());
  require(config.image() == expected, "loading puts the file's leading bytes over the defaults");

  QuietTerminal terminal;
  attachTerminal(&terminal);
  TextScreen::setVideoMode(3);
  drawAndCheckPage(1);
  drawAndCheckPage(2);
  TextScreen::setVideoMode(-1);
  require(config.image() == expected, "drawing changes no setting");

  const SaveResult result = config.save(target.path().string(), {}, Replace::Anything);
  require(result.saved(), "a save into a writable directory succeeds");
  const auto saved = support::tryReadBytes(target.settingsFile());
  // The sizes are compared before the bytes: std::equal takes its length from the saved file alone
  // and would read past expected if that file were longer.
  require(saved && saved->size() == expected.size() &&
              std::equal(saved->begin(), saved->end(), expected.begin()),
          "the saved file is the loaded image, 174 bytes");
  // The page checks leave page 2 selected; this puts the selection back for the next input.
  currentPage = 1;
  currentLine = 1;
  return 0;
}
