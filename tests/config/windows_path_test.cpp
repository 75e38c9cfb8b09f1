// Game directories as Windows users name them: a bare drive letter, a quote
// left by the command line's rules, and a short name in a deep folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "config/settings_file.hpp"
#include "config/windows_text.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex {
namespace {

namespace fs = std::filesystem;

// Runs in a current folder of its own and goes back to the one before.
class WindowsPath : public testing::Test {
 protected:
  WindowsPath() : before_(fs::current_path()) {}
  ~WindowsPath() override { fs::current_path(before_); }
  // The full name of a folder as Windows gives it, in UTF-8.
  static std::string fullName(const fs::path& folder) {
    return windows::narrow(windows::fullPath(folder.wstring()));
  }

  support::ScratchDir dir;

 private:
  fs::path before_;
};

TEST_F(WindowsPath, ABareDriveLetterIsTheCurrentFolderOfThatDrive) {
  fs::current_path(dir.path());
  const std::string folder = fullName(dir.path());
  ASSERT_EQ(folder[1], ':') << folder;
  const std::string drive = folder.substr(0, 2);
  EXPECT_EQ(settingsPath(drive), folder + "\\varnidex.hst");
  // Its root, with one separator, where that is the current folder.
  fs::current_path(drive + "\\");
  EXPECT_EQ(settingsPath(drive), drive + "\\varnidex.hst");
  // A root named as one stays the root; anything else is taken as given.
  EXPECT_EQ(settingsPath(drive + "\\"), drive + "\\\\varnidex.hst");
  EXPECT_EQ(settingsPath("games"), "games\\varnidex.hst");
}

TEST_F(WindowsPath, AQuoteAtTheEndOfADirectoryIsTheBackslashBeforeTheClosingQuote) {
  const struct {
    std::string given;
    std::string used;  // empty: taken as given, without a note
  } cases[] = {
      {"C:\\Games\\Planet\"", "C:\\Games\\Planet\\"},
      {"C:\"", "C:\\"},  // "C:\" is the root, not the current folder of C:
      {"\"", "\\"},
      {"C:\\Games\\Planet", ""},
      {"C:\\Games\\Planet\\", ""},
      {"C:\\Games \"Planet\" 2", ""},
  };
  for (const auto& c : cases) {
    std::string directory = c.given;
    const std::string note = mendTrailingQuote(directory);
    if (c.used.empty()) {
      EXPECT_EQ(directory, c.given);
      EXPECT_EQ(note, "") << c.given;
    } else {
      EXPECT_EQ(directory, c.used);
      EXPECT_EQ(note, "note: using " + c.used + " for " + c.given + " (Windows' quoting)");
    }
  }
}

// The old limit of 260 characters holds for the full path the system makes,
// not for the characters the user typed.
TEST_F(WindowsPath, AShortNameInADeepFolderIsGivenItsLongForm) {
  fs::path deep = dir.path();
  while (fullName(deep).size() < 230) deep /= std::string(20, 'd');
  fs::create_directories(deep);
  fs::current_path(deep);
  const std::string name = std::string(30, 'n') + "\\varnidex.hst";
  const std::wstring wide = windows::win32Path(name);
  EXPECT_TRUE(wide.starts_with(L"\\\\?\\" + windows::fullPath(deep.wstring()))) << fullName(deep);
  EXPECT_TRUE(wide.ends_with(windows::widen(name)));
  // Short in full, the path stays as it was written.
  fs::current_path(dir.path());
  EXPECT_EQ(windows::win32Path(name), windows::widen(name));
  EXPECT_EQ(windows::win32Path("C:/Games/varnidex.hst"), L"C:/Games/varnidex.hst");
}

}  // namespace
}  // namespace varnidex
