// varnidex.exe under Wine in a tmux pane: the same screens as the Linux
// editor, the same edits reaching the file, and the ways out.
#include <string>
#include <vector>

#include "config/config.hpp"
#include "tests/wine/wine_fixture.hpp"

namespace varnidex::wine {
namespace {

using support::CellStyle;

// The DOS colours a terminal cell shows, whichever way the terminal was told:
// the default colours are light grey on black, bold makes a colour bright.
std::pair<int, int> dosColours(const CellStyle& style) {
  int fg = style.fg < 0 ? 7 : style.fg;
  if (style.bold && fg < 8) fg += 8;
  return {fg, style.bg < 0 ? 0 : style.bg};
}

// The two panes show the same text, colours and cursor.
::testing::AssertionResult sameScreens(const TmuxSession& windows, const TmuxSession& linuxPane) {
  std::string difference;
  const auto same = [&] {
    const support::PaneCursor a = windows.cursor();
    const support::PaneCursor b = linuxPane.cursor();
    if (a.row != b.row || a.column != b.column || a.visible != b.visible) {
      difference = "the cursors differ";
      return false;
    }
    for (int row = 1; row <= windows.rows(); ++row) {
      if (windows.line(row) != linuxPane.line(row)) {
        difference = "row " + std::to_string(row) + " differs";
        return false;
      }
    }
    const auto windowsStyles = windows.styles();
    const auto linuxStyles = linuxPane.styles();
    for (std::size_t row = 0; row < windowsStyles.size() && row < linuxStyles.size(); ++row) {
      const auto& shownOnWindows = windowsStyles[row];
      const auto& shownOnLinux = linuxStyles[row];
      for (std::size_t column = 0; column < shownOnWindows.size() && column < shownOnLinux.size();
           ++column) {
        if (dosColours(shownOnWindows[column]) != dosColours(shownOnLinux[column])) {
          difference = "the colours of row " + std::to_string(row + 1) + " column " +
                       std::to_string(column + 1) + " differ";
          return false;
        }
      }
    }
    return true;
  };
  if (waitUntil(same, std::chrono::seconds(15))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference << "\nWindows:\n"
                                       << windows.describe() << "\nLinux:\n"
                                       << linuxPane.describe();
}

::testing::AssertionResult showsAt(const TmuxSession& pane, int row, int column,
                                   const std::string& text) {
  const auto holds = [&] {
    return pane.line(row).compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
  };
  if (waitUntil(holds, std::chrono::seconds(15))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " never showed \"" << text << "\" from column " << column << "\n"
         << pane.describe();
}

// Waits until the cursor stands visible behind text shown from column on row.
::testing::AssertionResult selected(const TmuxSession& pane, int row, int column,
                                    const std::string& text) {
  const auto holds = [&] {
    const support::PaneCursor cursor = pane.cursor();
    return cursor.visible && cursor.row == row &&
           cursor.column == column + static_cast<int>(text.size()) &&
           pane.line(row).compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
  };
  if (waitUntil(holds, std::chrono::seconds(15))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the cursor never stood behind \"" << text << "\" on row " << row << "\n"
         << pane.describe();
}

Bytes bytesOf(const Config& config) {
  return Bytes(config.image().begin(), config.image().end());
}

// Every byte differs from the defaults, and some values are odd.
Bytes oddFile() {
  Config odd;
  odd.setRawValue(Field::stargates_enabled, NoRace, 7);
  odd.setRawValue(Field::cmrd_race, Birdmen, 5);
  odd.set_fighter_range(-3);
  return bytesOf(odd);
}

// The offsets at which two images differ, for failure messages.
std::string differingOffsets(const Bytes& a, const Bytes& b) {
  std::string offsets = a.size() == b.size() ? "" : "the sizes differ; ";
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) offsets += std::to_string(i) + " ";
  }
  return "bytes differ at " + offsets;
}

bool paneHolds(const TmuxSession& pane, const std::string& text) {
  return waitUntil([&] { return pane.everything().find(text) != std::string::npos; });
}

TEST_F(WineTest, BothPagesAreTheScreensOfTheLinuxEditorRowByRow) {
  const auto windows = startWindows({"."});
  const auto linuxPane = startLinux({"."});
  ASSERT_TRUE(selected(*windows, 4, 5, "Stargates enabled: yes"));
  EXPECT_TRUE(showsAt(*windows, 1, 1, "Varnidex v1.13 "));
  EXPECT_TRUE(sameScreens(*windows, *linuxPane));
  for (const TmuxSession* pane : {windows.get(), linuxPane.get()}) pane->keys({"PgDn"});
  ASSERT_TRUE(selected(*windows, 5, 5, "  fighter fuel usage:  10"));
  EXPECT_TRUE(sameScreens(*windows, *linuxPane));
}

TEST_F(WineTest, EditsOfEachKindOfLineShowAndF10WritesExactlyTheExpected174Bytes) {
  // The directory as a Windows user may type it, with forward slashes.
  std::string directory = windowsPath(scratch.path());
  for (char& ch : directory) ch = ch == '\\' ? '/' : ch;
  const auto pane = startWindows({directory});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  struct Step {
    std::vector<std::string> keys;
    int row;
    int column;
    std::string text;
  };
  const std::vector<Step> steps = {
      {{"Space"}, 4, 24, "no "},  // a flag
      {{"Down"}, 5, 24, " 100"},
      {{"5"}, 5, 24, "1005"},  // digits build on the value shown
      {{"Down"}, 6, 24, " 150"},
      {{"7"}, 6, 24, "1507"},
      {{"Escape"}, 6, 24, " 150"},  // Esc takes an entry back
      {times(6, "Down"), 12, 24, "1.20"},
      {{"+"}, 12, 24, "1.21"},  // the real
      {times(7, "Down"), 21, 25, "150"},
      {{"BSpace"}, 21, 25, " 15"},
      {{"4"}, 21, 25, "154"},
      {{"Enter"}, 21, 25, "154"},
      {{"Enter"}, 21, 25, "155"},  // the fighter range steps on Enter
      {times(20, "Down"), 8, 55, "never"},
      {{"+"}, 8, 55, "no   "},  // a three-state race setting
      {{"+"}, 8, 55, "yes  "},
      {{"PgDn"}, 5, 27, " 10"},
      {{"-"}, 5, 27, "  9"},  // a number on page 2
      {{"Up"}, 27, 23, " 100"},
      {{"BSpace"}, 27, 23, "  10"},
  };
  for (const Step& step : steps) {
    send(*pane, step.keys);
    ASSERT_TRUE(selected(*pane, step.row, step.column, step.text)) << "after " << step.keys.back();
  }
  // F10 ends the entry of 10 and saves it with everything else.
  pane->keys({"F10"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_TRUE(paneHolds(*pane, "Configuration has been saved.")) << pane->describe();

  Config expected;
  expected.set_stargates_enabled(0);
  expected.set_stargate_cost_tritanium(1005);
  expected.set_stargate_prop_factor(expected.get_stargate_prop_factor() + 0.01);
  expected.set_fighter_range(155);
  expected.set_cmrd_race(Federation, 1);
  expected.set_fighter_fuel_usage(9);
  expected.set_missile_damage(10);
  EXPECT_EQ(fileBytes(), bytesOf(expected)) << differingOffsets(fileBytes(), bytesOf(expected));
  EXPECT_EQ(support::entriesOf(scratch.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(WineTest, EscLeavesTheFileAsItWas) {
  support::writeBytes(settingsFile(), oddFile());
  const auto pane = startWindows({windowsPath(scratch.path())});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 4, 24, "no "));
  pane->keys({"Escape"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_TRUE(paneHolds(*pane, "Thank you for using Varnidex.")) << pane->describe();
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(support::entriesOf(scratch.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(WineTest, AReadOnlyFileIsNotSavedAndTheEditorStaysOpenSayingWhy) {
  support::writeBytes(settingsFile(), oddFile());
  // Wine shows a file without write bits as read-only, yet as root replaces it.
  std::filesystem::permissions(settingsFile(), std::filesystem::perms(0444));
  const auto pane = startWindows({windowsPath(scratch.path())});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 4, 24, "no "));
  pane->keys({"F10"});
  // The file whole, and the reason as far as it fits.
  EXPECT_TRUE(showsAt(
      *pane, 50, 1, "Not saved: " + windowsPath(settingsFile()) + ": the file is write-protected"));
  // Still open, the edit in place: the next key clears the message.
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  EXPECT_TRUE(showsAt(*pane, 50, 1, std::string(80, ' ')));
  pane->keys({"Escape"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(support::entriesOf(scratch.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(WineTest, ASmallConsoleShowsThePartOfTheScreenThatTheLinuxEditorShows) {
  const auto windows = startWindows({"."}, 80, 24);
  const auto linuxPane = startLinux({"."}, 80, 24);
  ASSERT_TRUE(selected(*windows, 4, 5, "Stargates enabled: yes"));
  EXPECT_TRUE(sameScreens(*windows, *linuxPane));
  for (const std::vector<std::string>& keys :
       {times(30, "Down"), times(35, "Down"), std::vector<std::string>{"PgDn"},
        times(18, "Down")}) {
    for (const TmuxSession* pane : {windows.get(), linuxPane.get()}) send(*pane, keys);
    EXPECT_TRUE(sameScreens(*windows, *linuxPane));
  }
}

TEST_F(WineTest, CtrlCLeavesWithoutSaving) {
  support::writeBytes(settingsFile(), oddFile());
  const auto pane = startWindows({"."});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 4, 24, "no "));
  pane->keys({"C-c"});
  // STATUS_CONTROL_C_EXIT, as far as a Linux exit status holds it.
  ASSERT_TRUE(endsAs("exit " + std::to_string(0xC000013A & 0xFF))) << pane->describe();
  EXPECT_EQ(fileBytes(), oddFile());
}

// The pane's working directory is the scratch directory, on drive Z.
TEST_F(WineTest, ABareDriveLetterEditsTheFileInThatDrivesCurrentFolder) {
  Config off;
  off.set_stargates_enabled(0);
  support::writeBytes(settingsFile(), bytesOf(off));
  const auto pane = startWindows({"Z:"});
  ASSERT_TRUE(selected(*pane, 4, 24, "no "));
  pane->keys({"Space", "F10"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_EQ(fileBytes(), bytesOf(Config{}));
}

// "Z:\game\" typed in a Windows shell arrives as Z:\game".
TEST_F(WineTest, AQuoteLeftAtTheEndOfTheDirectoryIsTakenForItsBackslash) {
  const std::string given = windowsPath(scratch.path()) + "\"";
  const auto pane = startWindows({given});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  // Until the first key.
  EXPECT_TRUE(showsAt(
      *pane, 50, 1,
      "note: using " + windowsPath(scratch.path()) + "\\ for " + given + " (Windows' quoting)"));
  pane->keys({"F10"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_EQ(fileBytes(), bytesOf(Config{}));
}

TEST_F(WineTest, ADirectoryNamedInDecomposedLettersIsShownAndSavedInto) {
  const std::string name = "Cafe\xCC\x81 \xC3\xBC";  // "Café ü", the é as e and a mark
  std::filesystem::create_directory(scratch.path() / std::u8string(name.begin(), name.end()));
  const auto pane = startWindows({name});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  // A console cell holds one character: the letter and its mark composed.
  EXPECT_TRUE(showsAt(*pane, 1, 59, ", editing: Caf\xC3\xA9 \xC3\xBC"));
  pane->keys({"F10"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  EXPECT_EQ(
      support::readBytes(scratch.path() / std::u8string(name.begin(), name.end()) / "varnidex.hst"),
      bytesOf(Config{}));
}

TEST_F(WineTest, AFileAnotherProgramSavedMeanwhileIsReplacedOnlyAfterAsking) {
  support::writeBytes(settingsFile(), oddFile());
  const auto pane = startWindows({"."});
  ASSERT_TRUE(selected(*pane, 4, 24, "yes"));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 4, 24, "no "));
  Config other;  // another program saves meanwhile
  other.set_nova_chance(42);
  support::writeBytes(settingsFile(), bytesOf(other));
  pane->keys({"F10"});
  EXPECT_TRUE(showsAt(*pane, 50, 1,
                      "varnidex.hst was changed by another program: F10 replaces it, Esc "
                      "leaves unsaved"));
  EXPECT_EQ(fileBytes(), bytesOf(other));
  pane->keys({"F10"});
  ASSERT_TRUE(endsAs("exit 0")) << pane->describe();
  Bytes expected = oddFile();
  expected[0] = 0;  // stargates_enabled, edited
  expected[1] = 0;
  EXPECT_EQ(fileBytes(), expected) << differingOffsets(fileBytes(), expected);
  EXPECT_EQ(support::entriesOf(scratch.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(WineTest, WithoutAConsoleItSaysSoInOneLineAndTouchesNothing) {
  support::writeBytes(settingsFile(), oddFile());
  const Finished run = support::runProgram({kWine, kWindowsEditor, windowsPath(scratch.path())});
  EXPECT_EQ(run.status, 1);
  // The bytes of Linux, lines ending in a line feed alone, as varnidex-cli.exe's.
  EXPECT_EQ(run.err, "varnidex: standard input is not a console\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(fileBytes(), oddFile());
}

}  // namespace
}  // namespace varnidex::wine
