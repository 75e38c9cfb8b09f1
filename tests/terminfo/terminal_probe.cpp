// terminal_probe: the screen layer on a real terminal, for the terminal tests.
// Draws the frame and page 1, then logs every key byte it reads (one decimal
// number a line) to the file named by its argument. Up and Down (72, 80) move
// the selection, '!' puts a message on the status row, Esc ends the session.
// A second argument is shown in the title bar as the game directory.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "screen/status_row.hpp"
#include "terminal/text_screen.hpp"
#include "terminfo/terminfo_terminal.hpp"

using namespace varnidex;

namespace {

void moveSelection(int step) {
  const int count = linesOnPage[static_cast<std::size_t>(currentPage)];
  currentLine = static_cast<std::int16_t>((currentLine - 1 + step + count) % count + 1);
  drawLine();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: terminal_probe LOG-FILE [DIRECTORY]\n");
    return 2;
  }
  std::string why;
  if (!TerminfoTerminal::usable(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) return 2;
  std::fprintf(log, "pid %d\n", static_cast<int>(getpid()));
  std::fflush(log);

  if (argc == 3) gameDirectory = argv[2];
  TerminfoTerminal terminal;
  attachTerminal(&terminal);
  if (!TextScreen::setVideoMode(3)) return 3;
  TextScreen::clearScreen();
  unscrambleNotice();
  drawHeader();
  drawFooter();
  drawPage();
  try {
    for (;;) {
      const std::uint8_t key = Console::readKey();
      std::fprintf(log, "%d\n", key);
      std::fflush(log);
      if (key == scanByte(ScanCode::Up)) moveSelection(-1);
      if (key == scanByte(ScanCode::Down)) moveSelection(1);
      if (key == '!') showStatusMessage("STATUS MESSAGE");
      if (key == kEsc) {
        TextScreen::setVideoMode(-1);
        Console::writeText("Probe done.\n");
        Console::exitProgram(0);
      }
    }
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
}
