// WineTest: the Windows programs run under Wine, in a Wine prefix of the
// test run's own, beside the Linux programs of this build on the same files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pane_checks.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/tmux_session.hpp"

namespace varnidex::wine {

using support::Bytes;
using support::Finished;
using support::send;
using support::times;
using support::TmuxSession;
using support::waitUntil;

inline constexpr const char* kWindowsEditor = VARNIDEX_WINDOWS_EDITOR;
inline constexpr const char* kWindowsCli = VARNIDEX_WINDOWS_CLI;
// Runs a program in its console and says what it did to the console's code page.
inline constexpr const char* kWindowsProbe = VARNIDEX_WINDOWS_PROBE;
inline constexpr const char* kLinuxEditor = VARNIDEX_LINUX_EDITOR;
inline constexpr const char* kLinuxCli = VARNIDEX_CLI;
inline constexpr const char* kWine = VARNIDEX_WINE;
inline constexpr const char* kShellLine = "shell before varnidex";

// The Windows name of a Linux path under Wine: drive Z: is the root.
std::string windowsPath(const std::filesystem::path& path);

class WineTest : public ::testing::Test {
 protected:
  // Makes the Wine prefix once (WINEPREFIX, or one in the build directory)
  // and fails the whole suite where Wine cannot start.
  static void SetUpTestSuite();
  void SetUp() override;

  // The editor in a tmux pane of columns x rows, started on arguments from
  // the scratch directory, from a stand-in shell that reports how it ended.
  std::unique_ptr<TmuxSession> startWindows(const std::vector<std::string>& arguments,
                                            int columns = 80, int rows = 50);
  std::unique_ptr<TmuxSession> startLinux(const std::vector<std::string>& arguments,
                                          int columns = 80, int rows = 50);
  // How the program of the pane started last ended: "exit N" or "signal N".
  ::testing::AssertionResult endsAs(const std::string& expected) const;

  // Runs varnidex-cli.exe under Wine, or the Linux varnidex-cli.
  static Finished windowsCli(const std::vector<std::string>& arguments);
  static Finished linuxCli(const std::vector<std::string>& arguments);

  std::filesystem::path settingsFile() const { return scratch.settingsFile(); }
  Bytes fileBytes() const { return support::readBytes(settingsFile()); }

  // Any command in a tmux pane, started as startWindows starts the editor.
  std::unique_ptr<TmuxSession> start(std::vector<std::string> command, int columns, int rows);

  support::ScratchDir scratch;

 private:
  const support::LauncherReport report_{scratch.str() + ".report"};
  static inline bool wineStarts_ = false;
  static inline std::string wineFailure_;
};

}  // namespace varnidex::wine
