// EndToEndTest: the built varnidex in a tmux pane over a game directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "tests/support/pane_checks.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/tmux_session.hpp"

namespace varnidex::e2e {

using support::Bytes;
using support::CellStyle;
using support::Finished;
using support::imageOf;
using support::PaneCursor;
using support::runProgram;
using support::send;
using support::times;
using support::tmuxAvailable;
using support::TmuxSession;
using support::waitUntil;

inline constexpr const char* kProgram = VARNIDEX_PROGRAM;
inline constexpr const char* kLauncher = VARNIDEX_TEST_LAUNCHER;
// What the shell's screen shows before the program starts.
inline constexpr const char* kShellLine = "shell before varnidex";
inline constexpr const char* kQuitFarewell = "Thank you for using Varnidex.";
inline constexpr const char* kSaveFarewell =
    "Configuration has been saved. Thank you for using Varnidex.";

// The terminal as a shell expects it back: the normal screen, the cursor keys
// in their normal mode, the cursor shown.
inline ::testing::AssertionResult terminalRestored(const TmuxSession& pane) {
  const std::string modes = pane.format("#{alternate_on} #{keypad_cursor_flag} #{cursor_flag}");
  if (modes == "0 0 1") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "alternate screen, application cursor keys, cursor shown: " << modes;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmuxAvailable())
        << "the end-to-end tests need tmux (a terminal emulator), and `tmux -V` does not run";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(settingsFile(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    report.remove();
  }

  // Starts the program on gameDirectory in a terminal of columns x rows, from
  // a stand-in shell whose screen shows kShellLine.
  std::unique_ptr<TmuxSession> start(int columns, int rows, const std::string& gameDirectory) {
    return std::make_unique<TmuxSession>(
        std::vector<std::string>{kLauncher, report.path().string(), kShellLine, kProgram,
                                 gameDirectory},
        columns, rows, directory.string());
  }
  std::unique_ptr<TmuxSession> start(int columns = 80, int rows = 50) {
    return start(columns, rows, directory.string());
  }

  std::filesystem::path settingsFile() const { return scratch.settingsFile(); }
  pid_t programPid() const {
    EXPECT_TRUE(waitUntil([&] { return !report.lines().empty(); })) << "the program never started";
    const std::vector<std::string> lines = report.lines();
    return lines.empty() ? -1 : static_cast<pid_t>(std::stoi(lines[0].substr(4)));
  }
  // Waits for the program to end: "exit N" or "signal N".
  ::testing::AssertionResult endsAs(const std::string& expected) const {
    return report.endsAs(expected);
  }

  // The program stopped in an interactive shell on page 2 line 2 (a flag
  // that is off), whose screen was before: fg brings that screen back, the
  // keys work again, and Esc leaves to the shell with the farewell.
  static void resumeInTheShell(const TmuxSession& pane, const std::vector<std::string>& before) {
    pane.type("fg");
    pane.keys({"Enter"});
    ASSERT_TRUE(waitUntil([&] { return pane.lines() == before; })) << pane.describe();
    ASSERT_TRUE(selected(pane, 29, "no ", 6));
    pane.keys({"Space"});
    ASSERT_TRUE(selected(pane, 29, "yes", 6));
    pane.keys({"Escape"});
    EXPECT_TRUE(waitUntil([&] {
      return pane.everything().find(std::string(kQuitFarewell) + "\n$") != std::string::npos;
    })) << pane.everything();
  }

  void writeFile(const Bytes& bytes) { support::writeBytes(settingsFile(), bytes); }
  Bytes fileBytes() const { return support::readBytes(settingsFile()); }
  static std::set<std::string> listing(const std::filesystem::path& dir) {
    const std::vector<std::string> names = support::entriesOf(dir);
    return {names.begin(), names.end()};
  }
  std::set<std::string> directoryListing() const { return listing(directory); }

  // Waits until row (1-based) of the pane holds text from column on.
  static ::testing::AssertionResult showsAt(const TmuxSession& pane, int row, int column,
                                            const std::string& text) {
    const auto holds = [&] {
      return pane.line(row).compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
    };
    if (waitUntil(holds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << row << " never showed \"" << text << "\" from column " << column << "\n"
           << pane.describe();
  }

  // Waits until the row holding the visible cursor shows text from column on
  // and the cursor stands right behind it, on that row if row is given.
  static ::testing::AssertionResult selected(const TmuxSession& pane, int column,
                                             const std::string& text, int row = 0) {
    const auto holds = [&] {
      const PaneCursor cursor = pane.cursor();
      if (!cursor.visible || (row != 0 && cursor.row != row)) return false;
      if (cursor.column != column + static_cast<int>(text.size())) return false;
      return pane.line(cursor.row)
                 .compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
    };
    if (waitUntil(holds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the cursor never stood visible behind \"" << text << "\" from column " << column
           << (row != 0 ? " on row " + std::to_string(row) : std::string()) << "\n"
           << pane.describe();
  }

  // Waits for the program to end with status 0 and checks that the shell's
  // screen is back with the farewell written under it.
  ::testing::AssertionResult endedWith(const TmuxSession& pane, const std::string& farewell) const {
    if (auto ended = endsAs("exit 0"); !ended) return ended << "\n" << pane.describe();
    const std::string everything = pane.everything();
    const std::string expected = std::string(kShellLine) + "\n" + farewell + "\n";
    if (everything.find(expected) == std::string::npos) {
      return ::testing::AssertionFailure() << "expected the shell's screen with \"" << farewell
                                           << "\" under \"" << kShellLine << "\", the pane holds:\n"
                                           << everything;
    }
    return terminalRestored(pane);
  }

  support::ScratchDir scratch;
  const std::filesystem::path directory = scratch.path();
  // Where the launcher tells the program's pid and how it ended; not in the game directory.
  const support::LauncherReport report{directory.string() + ".report"};
};

}  // namespace varnidex::e2e
