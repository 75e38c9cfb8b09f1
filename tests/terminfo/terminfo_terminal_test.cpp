// The terminfo backend in a real pseudo-terminal under tmux, driven through the
// probe program, which draws the frame and page 1 with the screen layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.hpp"
#include "tests/support/tmux_session.hpp"

namespace varnidex::testing {
namespace {

namespace fs = std::filesystem;
using support::CellStyle;
using support::Finished;
using support::runProgram;
using support::shellQuoted;
using support::tmuxAvailable;
using support::TmuxSession;
using support::waitUntil;
using Keys = std::vector<int>;

constexpr const char* kTitleStart = "Varnidex v";

class TerminfoTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) {
      GTEST_FAIL() << "tmux cannot be run: it is needed by the terminal tests (scripts/setup "
                      "installs it)";
    }
    log_ = directory_ / "keys.log";
  }
  void TearDown() override { pane_.reset(); }

  // Runs the probe in a shell that shows a line before it and, after it, its
  // exit status and whether the terminal modes (stty) are as they were.
  void start(int width, int height, const std::string& term = "tmux-256color",
             const std::string& environment = "", const std::string& directory = "") {
    const std::string command =
        "printf 'BEFORE-MARK\\n'; a=$(stty -g); env " + environment + " " +
        shellQuoted(TERMINAL_PROBE) + " " + shellQuoted(log_.string()) +
        (directory.empty() ? "" : " " + shellQuoted(directory)) +
        "; echo EXIT=$?; b=$(stty -g); [ \"$a\" = \"$b\" ] && echo TTY-SAME || echo TTY-DIFF;"
        " exec sleep 120";
    pane_ = std::make_unique<TmuxSession>(std::vector<std::string>{"sh", "-c", command}, width,
                                          height, directory_.string(), term);
  }
  void startDrawn(int width = 80, int height = 50, const std::string& term = "tmux-256color",
                  const std::string& environment = "") {
    start(width, height, term, environment);
    ASSERT_TRUE(waitUntil([&] { return showsTitle() && alternateOn(); })) << pane_->text();
  }
  bool showsTitle() const {
    const auto lines = pane_->lines();
    return !lines.empty() && lines[0].starts_with(kTitleStart);
  }
  bool shows(const std::string& text) const {
    return pane_->text().find(text) != std::string::npos;
  }
  bool ended() const { return shows("TTY-"); }

  // The key bytes the probe has read so far.
  Keys keys() const {
    Keys read;
    std::ifstream in(log_);
    std::string word;
    in >> word >> word;  // "pid" and the pid
    for (int key; in >> key;) read.push_back(key);
    return read;
  }
  bool received(const Keys& expected) const {
    return waitUntil([&] { return keys() == expected; });
  }
  pid_t probePid() const {
    std::ifstream in(log_);
    std::string word;
    pid_t pid = 0;
    in >> word >> pid;
    return pid;
  }
  // Row y from 0, padded with blanks to the pane's width.
  std::string lineAt(int y) const { return pane_->line(y + 1); }
  // The cursor from 0, as tmux counts.
  int cursorX() const { return pane_->cursor().column - 1; }
  int cursorY() const { return pane_->cursor().row - 1; }
  bool alternateOn() const { return pane_->format("#{alternate_on}") == "1"; }
  // The terminal as the user's shell left it: normal screen, visible cursor,
  // keys in normal mode, tty modes as before, the earlier output still there.
  void expectRestored(const std::string& status) const {
    EXPECT_EQ(pane_->format("#{alternate_on}"), "0");
    EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");
    EXPECT_EQ(pane_->format("#{keypad_cursor_flag} #{keypad_flag}"), "0 0");
    const std::string text = pane_->text();
    EXPECT_EQ(text.find("BEFORE-MARK"), 0u) << text;
    EXPECT_NE(text.find("EXIT=" + status + "\nTTY-SAME"), std::string::npos) << text;
    EXPECT_EQ(text.find(kTitleStart), std::string::npos) << text;
  }

  support::ScratchDir scratch_;
  const fs::path directory_ = scratch_.path();
  fs::path log_;
  std::unique_ptr<TmuxSession> pane_;
};

TEST_F(TerminfoTerminalTest, TheSessionUsesTheAlternateScreenAndGivesTheShellBackAsItWas) {
  startDrawn();
  EXPECT_EQ(pane_->format("#{keypad_cursor_flag} #{keypad_flag}"), "1 1");
  EXPECT_EQ(lineAt(3).substr(0, 26), "    Stargates enabled: yes");
  // Behind the value of the selected line, page 1 line 1.
  EXPECT_EQ(cursorY(), 3);
  EXPECT_EQ(cursorX(), 26);
  EXPECT_EQ(pane_->format("#{cursor_flag}"), "1");

  pane_->keys({"Escape"});
  ASSERT_TRUE(waitUntil([&] { return ended(); })) << pane_->text();
  EXPECT_EQ(keys(), Keys{27});
  expectRestored("0");
  EXPECT_NE(pane_->text().find("BEFORE-MARK\nProbe done.\nEXIT=0"), std::string::npos);
}

// What the title bar and the key-help bar look like in a terminal.
struct ColourCase {
  const char* name;
  const char* term;
  const char* environment;
  CellStyle title;  // every cell of row 1
  CellStyle key;    // "ESC " of the key-help bar
  CellStyle help;   // "Exit, "
  CellStyle body;   // a label
};

class FrameColourTest : public TerminfoTerminalTest,
                        public ::testing::WithParamInterface<ColourCase> {};

void expectStyle(const CellStyle& actual, const CellStyle& expected, const std::string& where) {
  EXPECT_EQ(actual.fg, expected.fg) << where;
  EXPECT_EQ(actual.bg, expected.bg) << where;
  EXPECT_EQ(actual.bold, expected.bold) << where;
  EXPECT_EQ(actual.reverse, expected.reverse) << where;
  EXPECT_FALSE(actual.blink) << where;
}

TEST_P(FrameColourTest, TitleAndKeyHelpBarsHaveTheirColours) {
  const ColourCase& c = GetParam();
  startDrawn(80, 50, c.term, c.environment);
  const auto cells = pane_->styles();
  ASSERT_GE(cells.size(), 49u);
  ASSERT_GE(cells[0].size(), 80u);
  for (std::size_t column = 0; column < 80; ++column) {
    expectStyle(cells[0][column], c.title, "title column " + std::to_string(column + 1));
  }
  for (std::size_t column = 0; column < 4; ++column) expectStyle(cells[48][column], c.key, "ESC");
  for (std::size_t column = 4; column < 10; ++column)
    expectStyle(cells[48][column], c.help, "Exit");
  expectStyle(cells[3][6], c.body, "label");
}

// DOS 15 on 1 is bright white on blue: colour 15 where the terminal has 16
// colours, bold white where it has 8, and reverse video without colours.
INSTANTIATE_TEST_SUITE_P(
    Terminals, FrameColourTest,
    ::testing::Values(
        ColourCase{"SixteenColours", "tmux-256color", "", {15, 4}, {11, 4}, {15, 4}, {7, 0}},
        ColourCase{"EightColours", "screen", "", {7, 4, true}, {3, 4, true}, {7, 4, true}, {7, 0}},
        ColourCase{"NoColour",
                   "tmux-256color",
                   "NO_COLOR=1",
                   {-1, -1, false, false, true},
                   {-1, -1, false, false, true},
                   {-1, -1, false, false, true},
                   {-1, -1}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TerminfoTerminalTest, KeysArriveAsTheBytesOfTheirDosKeys) {
  startDrawn();
  // As tmux sends them in keypad mode (ESC O A), then in the other cursor
  // mode and in other terminals' forms, sent as raw bytes.
  pane_->keys({"Up", "Down", "PgDn", "PgUp", "F10", "M-x", "a", "BSpace", "Enter"});
  ASSERT_TRUE(received({0, 72, 0, 80, 0, 81, 0, 73, 0, 68, 0, 255, 'a', 8, 13})) << keys().size();
  pane_->bytes("1b 5b 41 1b 5b 32 31 7e 1b 5b 5b 41 1b 5b 36 7e 7f 08 0a");
  ASSERT_TRUE(received({0, 72, 0, 80, 0, 81, 0, 73, 0, 68, 0, 255, 'a', 8, 13,  //
                        0, 72, 0, 68, 0, 59, 0, 81, 8, 8,  13}));
  // Esc with a key right behind it is Alt+key, not Esc: the session goes on.
  pane_->bytes("1b 71");
  pane_->keys({"Down"});
  ASSERT_TRUE(waitUntil([&] { return keys().size() == 30; }));
  const Keys all = keys();
  EXPECT_EQ(Keys(all.begin() + 26, all.end()), (Keys{0, 255, 0, 80}));
  // A lone Esc arrives once the wait is over.
  pane_->keys({"Escape"});
  ASSERT_TRUE(waitUntil([&] { return ended(); })) << pane_->text();
  EXPECT_EQ(keys().back(), 27);
  expectRestored("0");
}

TEST_F(TerminfoTerminalTest, CharactersTheTerminalCannotShowAreQuestionMarks) {
  // Wide characters take two columns. A combining mark is drawn over the letter
  // before it, in its cell, where the terminal's character set has it.
  const std::string directory = "\u00dcn\u00ef\u65e5\u672cx\u0301yz";
  const std::pair<const char*, const char*> cases[] = {
      {"LC_ALL=C.UTF-8", "editing: \u00dcn\u00ef??x\u0301yz"},
      {"LC_ALL=C", "editing: ?n????yz"},
  };
  for (const auto& [locale, shown] : cases) {
    start(80, 50, "tmux-256color", locale, directory);
    ASSERT_TRUE(waitUntil([&] { return showsTitle(); })) << locale;
    const std::string title = lineAt(0);
    const std::size_t at = title.find(shown);
    ASSERT_NE(at, std::string::npos) << locale << ": " << title;
    EXPECT_EQ(title.find_first_not_of(' ', at + std::strlen(shown)), std::string::npos)
        << locale << ": " << title;
    pane_->keys({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return ended(); })) << locale;
  }
}

// The size of a file once something is in it and nothing more has come for a
// while; 0 where nothing comes.
std::uintmax_t settledSize(const fs::path& file) {
  std::error_code ignored;
  std::uintmax_t size = 0;
  if (!waitUntil([&] {
        size = fs::file_size(file, ignored);
        return !ignored && size > 0;
      })) {
    return 0;
  }
  for (int quiet = 0; quiet < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uintmax_t now = fs::file_size(file, ignored);
    quiet = now == size ? quiet + 1 : 0;
    size = now;
  }
  return size;
}

TEST_F(TerminfoTerminalTest, OnlyWhatChangedReachesTheTerminal) {
  startDrawn();
  const fs::path output = directory_ / "output";
  pane_->recordOutput(output.string());
  // Down redraws line 2 as it was: all that changes is where the cursor is.
  pane_->keys({"Down"});
  ASSERT_TRUE(waitUntil([&] { return cursorY() == 4; }));
  ASSERT_TRUE(received({0, 80}));
  // The capture runs behind the pane: wait for the move to arrive in it whole.
  const std::uintmax_t size = settledSize(output);
  EXPECT_GT(size, 0u) << "nothing reached the terminal";
  EXPECT_LE(size, 16u);
  std::error_code ignored;
  // Ctrl-L sends everything again.
  pane_->keys({"C-l"});
  ASSERT_TRUE(waitUntil([&] { return fs::file_size(output, ignored) > 1000; }));
}

TEST_F(TerminfoTerminalTest, ASmallTerminalFollowsTheCursorBetweenTheTitleAndTheKeyHelp) {
  startDrawn(80, 24);
  EXPECT_EQ(cursorY(), 3);
  EXPECT_TRUE(lineAt(23).starts_with("ESC Exit, ")) << pane_->text();
  // Up from line 1 selects line 65, on row 43: the line above the key help shows it.
  pane_->keys({"Up"});
  ASSERT_TRUE(waitUntil([&] { return cursorY() == 22; })) << pane_->text();
  EXPECT_NE(lineAt(22).find("Tholian free torps:"), std::string::npos) << pane_->text();
  EXPECT_EQ(cursorX(), 61);
  EXPECT_TRUE(showsTitle()) << pane_->text();
  EXPECT_TRUE(lineAt(23).starts_with("ESC Exit, ")) << pane_->text();
  // A message on the status row takes the key help's line; the rest stays.
  pane_->keys({"!"});
  ASSERT_TRUE(waitUntil([&] { return lineAt(23).starts_with("STATUS MESSAGE"); })) << pane_->text();
  EXPECT_NE(lineAt(22).find("Tholian free torps:"), std::string::npos) << pane_->text();
  EXPECT_EQ(cursorY(), 22);
  EXPECT_TRUE(showsTitle()) << pane_->text();
  // Back to line 1: the rows move down just far enough to hold it under the title.
  pane_->keys({"Down"});
  ASSERT_TRUE(waitUntil([&] { return cursorY() == 1; })) << pane_->text();
  EXPECT_TRUE(lineAt(1).starts_with("    Stargates enabled: yes")) << pane_->text();
  EXPECT_TRUE(showsTitle()) << pane_->text();
  // A narrow terminal follows the cursor across the columns too.
  pane_->resize(30, 24);
  ASSERT_TRUE(waitUntil([&] { return lineAt(1).starts_with("    Stargates enabled: yes"); }));
  EXPECT_TRUE(showsTitle()) << pane_->text();
  EXPECT_TRUE(lineAt(23).starts_with("STATUS MESSAGE")) << pane_->text();
  pane_->keys({"Up"});
  ASSERT_TRUE(waitUntil([&] { return lineAt(22).substr(7, 19) == "Tholian free torps:"; }))
      << pane_->text();
  EXPECT_EQ(cursorX(), 29);
  EXPECT_EQ(cursorY(), 22);
  // The title moves across with the rest; the status message stays at its start.
  EXPECT_TRUE(lineAt(23).starts_with("STATUS MESSAGE")) << pane_->text();
  EXPECT_EQ(lineAt(0).find("Varnidex"), std::string::npos) << pane_->text();
}

TEST_F(TerminfoTerminalTest, AStormOfResizesDoesNotHurt) {
  startDrawn();
  const int sizes[][2] = {{1, 1}, {300, 100}, {80, 24}, {2, 1}, {20, 5}, {1, 50}, {120, 60}};
  for (int round = 0; round < 6; ++round) {
    for (const auto& size : sizes) pane_->resize(size[0], size[1]);
  }
  pane_->resize(80, 50);
  pane_->keys({"Down"});
  ASSERT_TRUE(received({0, 80})) << pane_->text();
  ASSERT_TRUE(waitUntil([&] { return showsTitle() && cursorY() == 4; })) << pane_->text();
  EXPECT_EQ(lineAt(48).substr(0, 4), "ESC ");
  pane_->keys({"Escape"});
  ASSERT_TRUE(waitUntil([&] { return ended(); })) << pane_->text();
  expectRestored("0");
}

TEST_F(TerminfoTerminalTest, SigtermRestoresTheTerminalAndEndsByTheSignal) {
  startDrawn();
  ASSERT_GT(probePid(), 0);
  ASSERT_EQ(::kill(probePid(), SIGTERM), 0);
  ASSERT_TRUE(waitUntil([&] { return ended(); })) << pane_->text();
  expectRestored(std::to_string(128 + SIGTERM));
}

// Under an interactive shell with job control, as a user runs the program.
TEST_F(TerminfoTerminalTest, CtrlZSuspendsCtrlCEndsAndTheShellGetsItsTerminalBack) {
  pane_ = std::make_unique<TmuxSession>(
      std::vector<std::string>{"sh", "-c", "env PS1='$ ' bash --norc --noprofile -i"}, 80, 50,
      directory_.string());
  ASSERT_TRUE(waitUntil([&] { return shows("$"); })) << pane_->text();
  pane_->type("stty -g >" + shellQuoted((directory_ / "before").string()) + "; " +
              shellQuoted(TERMINAL_PROBE) + " " + shellQuoted(log_.string()) + "\r");
  ASSERT_TRUE(waitUntil([&] { return showsTitle() && alternateOn(); })) << pane_->text();
  pane_->keys({"Down"});
  ASSERT_TRUE(received({0, 80}));
  pane_->keys({"C-z"});
  ASSERT_TRUE(waitUntil([&] { return !alternateOn() && shows("Stopped"); })) << pane_->text();
  EXPECT_EQ(pane_->format("#{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"), "1 0 0");
  EXPECT_FALSE(shows(kTitleStart)) << pane_->text();
  pane_->type("fg\r");
  ASSERT_TRUE(waitUntil([&] { return alternateOn() && showsTitle(); })) << pane_->text();
  ASSERT_TRUE(waitUntil([&] { return cursorY() == 4; })) << pane_->text();
  EXPECT_TRUE(lineAt(48).starts_with("ESC Exit,")) << pane_->text();
  EXPECT_EQ(pane_->format("#{keypad_cursor_flag}"), "1");
  pane_->keys({"C-c"});
  ASSERT_TRUE(waitUntil([&] { return !alternateOn(); })) << pane_->text();
  pane_->type("echo EXIT=$?; stty -g >" + shellQuoted((directory_ / "after").string()) + "\r");
  ASSERT_TRUE(waitUntil([&] { return shows("EXIT=130"); })) << pane_->text();
  EXPECT_EQ(keys(), (Keys{0, 80}));
  EXPECT_EQ(pane_->format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "0 1 0");
  ASSERT_TRUE(waitUntil([&] { return fs::exists(directory_ / "after"); }));
  EXPECT_EQ(support::readText(directory_ / "before"), support::readText(directory_ / "after"));
}

TEST_F(TerminfoTerminalTest, CtrlLRepaintsAndIsNotDelivered) {
  startDrawn();
  // Something outside the program scribbles on the terminal.
  ASSERT_TRUE(waitUntil([&] { return !pane_->format("#{pane_tty}").empty(); }));
  std::ofstream(pane_->format("#{pane_tty}")) << "\033[2J\033[HGARBAGE";
  ASSERT_TRUE(waitUntil([&] { return shows("GARBAGE"); }));
  pane_->keys({"C-l"});
  ASSERT_TRUE(waitUntil([&] { return showsTitle() && !shows("GARBAGE"); })) << pane_->text();
  EXPECT_EQ(cursorY(), 3);
  pane_->keys({"Escape"});
  ASSERT_TRUE(waitUntil([&] { return ended(); }));
  EXPECT_EQ(keys(), Keys{27});
}

TEST_F(TerminfoTerminalTest, AnUnknownTerminalTypeIsRefusedBeforeAnythingIsDrawn) {
  start(80, 50, "tmux-256color", "TERM=xyz-no-such-terminal");
  ASSERT_TRUE(waitUntil([&] { return ended(); })) << pane_->text();
  const std::string text = pane_->text();
  EXPECT_NE(text.find("BEFORE-MARK\nvarnidex: unknown terminal type 'xyz-no-such-terminal'\n"
                      "EXIT=1\nTTY-SAME"),
            std::string::npos)
      << text;
}

TEST(TerminfoTerminalUsable, StandardInputOrOutputThatIsNoTerminalIsRefused) {
  const std::string probe = shellQuoted(TERMINAL_PROBE);
  const Finished run = runProgram({"sh", "-c", probe + " /dev/null </dev/null 2>&1"});
  const std::string said = run.out;
  const int status = run.status;
  EXPECT_EQ(said, "varnidex: standard input is not a terminal\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace varnidex::testing
