// What the terminfo backend sends to a real pseudo-terminal for one present:
// a changed cell or a cursor move must cost a few bytes and no colour change,
// on the light grey screen of the start as well as on a bright white one. And
// a small terminal whose view scrolls by a line shows the right lines.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "terminfo/terminfo_terminal.hpp"
#include "tests/support/pty_program.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/tmux_session.hpp"

namespace varnidex::testing {
namespace {

struct Step {
  Grid grid;
  CursorState cursor;
};

// A screen as the program draws it: blue title and key-help bars, the rest
// in `fg` on black, a few lines of text, and a number at row 5, column 25.
Grid page(std::uint8_t fg, char32_t digit = U'0') {
  Grid grid;
  grid.fill(Cell{U' ', fg, 0, false});
  for (int column = 1; column <= kScreenColumns; ++column) {
    grid.cell(1, column) = Cell{U'T', 15, 1, false};
    grid.cell(49, column) = Cell{U'K', 14, 1, false};
  }
  for (int row = 4; row <= 40; ++row) {
    for (int column = 5; column <= 30; ++column) grid.cell(row, column).ch = U'a';
  }
  grid.cell(5, 25).ch = digit;
  return grid;
}

// Presents the steps in order, in a pseudo-terminal of 80x50 (xterm with 256
// colours), and returns what each present sent.
std::vector<std::string> outputOf(const std::vector<Step>& steps) {
  int presented[2];
  int proceed[2];
  if (::pipe(presented) != 0 || ::pipe(proceed) != 0) return {};
  support::PtyProgram child(
      [&]() -> int {
        std::setlocale(LC_ALL, "C.UTF-8");
        TerminfoTerminal terminal;
        if (!terminal.begin()) ::_exit(3);
        char go = 0;
        for (const Step& step : steps) {
          terminal.present(step.grid, step.cursor, false);
          if (::write(presented[1], "p", 1) != 1 || ::read(proceed[0], &go, 1) != 1) ::_exit(4);
        }
        terminal.end();
        ::_exit(0);
      },
      80, 50, {"TERM=xterm-256color", "NO_COLOR"});
  ::close(presented[1]);
  ::close(proceed[0]);
  std::string pending;
  std::vector<std::string> sent;
  while (sent.size() < steps.size()) {
    pollfd waits[2] = {{child.fd(), POLLIN, 0}, {presented[0], POLLIN, 0}};
    if (::poll(waits, 2, 10000) <= 0) break;
    pending += child.read();
    if ((waits[1].revents & (POLLIN | POLLHUP)) == 0) continue;
    char mark = 0;
    if (::read(presented[0], &mark, 1) != 1) break;
    // The present's bytes were written before the mark: all are readable now.
    pending += child.read();
    sent.push_back(pending);
    pending.clear();
    if (::write(proceed[1], "g", 1) != 1) break;
  }
  // The child's last output (leaving the session) must be read for it to end.
  child.waitForEnd(std::chrono::seconds(60));
  ::close(presented[0]);
  ::close(proceed[1]);
  return sent;
}

bool setsAttributes(const std::string& bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 2)) {
    std::size_t end = start + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
      ++end;
    }
    if (end < bytes.size() && bytes[end] == 'm') return true;
  }
  return bytes.find("\x1b(B") != std::string::npos;
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (const char ch : bytes) text += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
  return text;
}

struct SmallChange {
  const char* name;
  std::vector<Step> steps;  // the last one is measured
  std::size_t limit;
};

TEST(TerminfoOutput, ASmallChangeCostsAFewBytesAndNoColourChange) {
  const CursorState atNumber{5, 26, true};
  const CursorState below{6, 26, true};
  const SmallChange cases[] = {
      {"a cursor move on the light grey screen", {{page(7), atNumber}, {page(7), below}}, 12},
      {"a digit on the light grey screen", {{page(7), atNumber}, {page(7, U'1'), atNumber}}, 24},
      {"a digit on a bright white screen after a light grey one",
       {{page(7), atNumber}, {page(15), atNumber}, {page(15, U'1'), atNumber}},
       24},
      {"a cursor move on a bright white screen",
       {{page(7), atNumber}, {page(15), atNumber}, {page(15), below}},
       12},
      {"a digit on the light grey screen after a bright white one",
       {{page(15), atNumber}, {page(7), atNumber}, {page(7, U'1'), atNumber}},
       24},
  };
  for (const SmallChange& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> sent = outputOf(c.steps);
    ASSERT_EQ(sent.size(), c.steps.size());
    const std::string& last = sent.back();
    EXPECT_FALSE(last.empty());
    EXPECT_LE(last.size(), c.limit) << escaped(last);
    EXPECT_FALSE(setsAttributes(last)) << escaped(last);
  }
}

TEST(TerminfoOutput, ACellOutsidePairZeroIsSentInItsColoursAfterPairZeroChanged) {
  // Bright white first, so that pair 0 is bright white on black; then light
  // grey, which pair 0 follows; then one cell bright white again, with a
  // character that was shown bright white before.
  const CursorState atNumber{5, 26, true};
  Grid lit = page(7);
  lit.cell(5, 25) = Cell{U'a', 15, 0, false};
  const std::vector<std::string> sent =
      outputOf({{page(15), atNumber}, {page(7), atNumber}, {lit, atNumber}});
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent.back().find('a'), std::string::npos) << escaped(sent.back());
  EXPECT_TRUE(setsAttributes(sent.back())) << escaped(sent.back());
}

// The probe (page 1) at 80x24, with or without a message on the status row:
// the title keeps the top line and the key help or the message the bottom one
// while the lines between them scroll.
TEST(TerminfoOutput, AViewThatScrollsByALineShowsTheLinesMovedAndTheNewOne) {
  ASSERT_TRUE(support::tmuxAvailable()) << "tmux is needed (scripts/setup installs it)";
  for (const bool status : {false, true}) {
    SCOPED_TRACE(status ? "with a status message" : "without a status message");
    const support::ScratchDir scratch;
    const std::string directory = scratch.str();
    support::TmuxSession pane({TERMINAL_PROBE, directory + "/keys.log"}, 80, 24, directory);
    ASSERT_TRUE(support::waitUntil([&] { return pane.line(1).starts_with("Varnidex v"); }));
    if (status) {
      pane.type("!");
      ASSERT_TRUE(support::waitUntil([&] { return pane.line(24).starts_with("STATUS MESSAGE"); }));
    }
    const std::string title = pane.line(1);
    const std::string bottomLine = pane.line(24);
    constexpr int top = 2;      // the first line that scrolls
    constexpr int bottom = 23;  // the last one
    // Down until the selection is on the bottom line, then once more: the view
    // moves down. Then Up to the top line and once more: it moves up.
    for (const char* key : {"Down", "Up"}) {
      SCOPED_TRACE(key);
      const bool down = std::string(key) == "Down";
      const int edge = down ? bottom : top;
      for (int presses = 0; pane.cursor().row != edge; ++presses) {
        ASSERT_LT(presses, 80) << pane.describe();
        const int row = pane.cursor().row;
        pane.keys({key});
        ASSERT_TRUE(support::waitUntil([&] { return pane.cursor().row != row; }));
      }
      std::vector<std::string> before;
      for (int line = 1; line <= 24; ++line) before.push_back(pane.line(line));
      pane.keys({key});
      ASSERT_TRUE(support::waitUntil([&] {
        return pane.line(edge) != before[static_cast<std::size_t>(edge - 1)];
      })) << pane.describe();
      // How far the lines moved: where the first line that stayed now is.
      const int band = bottom - top + 1;
      int shift = 1;
      while (shift < band &&
             pane.line(down ? top : top + shift) !=
                 before[static_cast<std::size_t>(down ? top + shift - 1 : top - 1)]) {
        ++shift;
      }
      ASSERT_LT(shift, band) << pane.describe();
      for (int line = top; line + shift <= bottom; ++line) {
        const int now = down ? line : line + shift;
        const int was = down ? line + shift : line;
        EXPECT_EQ(pane.line(now), before[static_cast<std::size_t>(was - 1)]) << "line " << now;
      }
      EXPECT_EQ(pane.cursor().row, edge);
      EXPECT_NE(pane.line(edge).find_first_not_of(' '), std::string::npos) << pane.describe();
      EXPECT_EQ(pane.line(1), title) << pane.describe();
      EXPECT_EQ(pane.line(24), bottomLine) << pane.describe();
      // Two more rows down, so that the top line shows a setting line below
      // the first one: Up from there scrolls, where Up from line 1 would wrap.
      for (int more = 0; down && more < 2; ++more) {
        const std::string last = pane.line(bottom);
        pane.keys({key});
        ASSERT_TRUE(support::waitUntil([&] { return pane.line(bottom) != last; }));
      }
    }
    pane.keys({"Escape"});
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
}

}  // namespace
}  // namespace varnidex::testing
