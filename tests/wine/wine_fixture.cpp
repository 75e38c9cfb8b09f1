/*
 * Sets up Wine once for the suite, then starts the Windows and Linux programs with matching
 * arguments, so a test can compare them. The suite setup leaves its verdict in static members,
 * which the setup of each test turns into a failure before the test body runs. Editors go through
 * one common start function, which puts a launcher in front of the command and gives it a report
 * path; the exit check reads that report. The command-line programs run without a pane and return
 * their result directly.
 */
#include "tests/wine/wine_fixture.hpp"

#include <cstdlib>

namespace varnidex::wine {

namespace fs = std::filesystem;

// A relative path is first resolved against the current directory; /tmp/a becomes Z:\tmp\a.
std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& ch : text) ch = ch == '/' ? '\\' : ch;
  return text;
}

void WineTest::SetUpTestSuite() {
  // Wine's own chatter would land in the panes and in captured output.
  ::setenv("WINEDEBUG", "-all", 1);
  // Wine names the files on Linux in the encoding of its locale, and the
  // tests' names go beyond ASCII: UTF-8, whatever the test run was started with.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const char* prefix = std::getenv("WINEPREFIX");
  // An empty WINEPREFIX counts as unset. VARNIDEX_BINARY_DIR must then be set, since a std::string
  // cannot be built from null.
  if (prefix == nullptr || *prefix == '\0') {
    const std::string own = std::string(std::getenv("VARNIDEX_BINARY_DIR")) + "/wine-prefix";
    ::setenv("WINEPREFIX", own.c_str(), 1);
  }
  // A prefix is made on first use; wineboot makes it at once and says whether it could.
  Finished boot;
  // Stands for success when the prefix exists and wineboot is skipped, leaving the verdict to the
  // version run below.
  boot.status = 0;
  if (!fs::is_directory(fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "windows")) {
    boot = support::runProgram({kWine, "wineboot", "-i"});
  }
  const Finished version = support::runProgram({kWine, kWindowsCli, "--version"});
  wineStarts_ = boot.status == 0 && version.status == 0;
  if (!wineStarts_) {
    wineFailure_ = "wineboot -i: status " + std::to_string(boot.status) + " " + boot.err +
                   "; varnidex-cli.exe --version: status " + std::to_string(version.status) + " " +
                   version.out + version.err;
  }
}

void WineTest::SetUp() {
  ASSERT_TRUE(wineStarts_) << "Wine cannot run the Windows programs: " << wineFailure_;
  ASSERT_TRUE(support::tmuxAvailable()) << "the Wine tests need tmux";
}

std::unique_ptr<TmuxSession> WineTest::start(std::vector<std::string> command, int columns,
                                             int rows) {
  // Panes of one test share this report path, so an earlier program's report must not be left to
  // pass for the new one's.
  report_.remove();
  command.insert(command.begin(), {VARNIDEX_TEST_LAUNCHER, report_.path().string(), kShellLine});
  return std::make_unique<TmuxSession>(command, columns, rows, scratch.str());
}

std::unique_ptr<TmuxSession> WineTest::startWindows(const std::vector<std::string>& arguments,
                                                    int columns, int rows) {
  std::vector<std::string> command{kWine, kWindowsEditor};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return start(command, columns, rows);
}

std::unique_ptr<TmuxSession> WineTest::startLinux(const std::vector<std::string>& arguments,
                                                  int columns, int rows) {
  std::vector<std::string> command{kLinuxEditor};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return start(command, columns, rows);
}

::testing::AssertionResult WineTest::endsAs(const std::string& expected) const {
  return report_.endsAs(expected, std::chrono::seconds(20));
}

Finished WineTest::windowsCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{kWine, kWindowsCli};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return support::runProgram(command);
}

Finished WineTest::linuxCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{kLinuxCli};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return support::runProgram(command);
}

}  // namespace varnidex::wine
