// varnidex-cli.exe writing to a console under Wine, in a tmux pane: the text
// as the Linux program prints it, and the console as the user had it.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/wine/wine_fixture.hpp"

namespace varnidex::wine {
namespace {

// Waits until the pane shows text somewhere.
::testing::AssertionResult paneShows(const TmuxSession& pane, const std::string& text) {
  if (waitUntil([&] { return pane.text().find(text) != std::string::npos; },
                std::chrono::seconds(20))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"\n"
                                       << pane.describe();
}

TEST_F(WineTest, TextWithLettersBeyondAsciiReachesTheConsoleWhole) {
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e";  // "Größe", no such directory
  const auto pane = start({kWine, kWindowsCli, "check", name}, 80, 10);
  ASSERT_TRUE(endsAs("exit 1")) << pane->describe();
  EXPECT_TRUE(paneShows(*pane, "varnidex-cli: no such directory: " + name));
}

// The program never changes the console's code page, so that no way out of
// it, Ctrl-C's included, can leave the console changed.
TEST_F(WineTest, CtrlCLeavesTheConsoleInItsCodePage) {
  // import reads the console until Ctrl-C ends it.
  const auto pane = start({kWine, kWindowsProbe, kWindowsCli, "import", ".", "-"}, 80, 10);
  ASSERT_TRUE(paneShows(*pane, "started"));
  // The console echoes a line only to a program reading it.
  pane->type("# reading");
  ASSERT_TRUE(paneShows(*pane, "# reading"));
  pane->keys({"C-c"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  std::vector<std::string> codePages;
  for (const std::string& line : pane->lines()) {
    if (line.starts_with("code page ")) codePages.push_back(line);
  }
  ASSERT_EQ(codePages.size(), 2u) << pane->describe();
  EXPECT_NE(codePages[0], "code page 0") << "not a console";
  EXPECT_EQ(codePages[1], codePages[0]) << pane->describe();
  EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "an interrupted import saved";
}

}  // namespace
}  // namespace varnidex::wine
