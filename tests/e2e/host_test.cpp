// What a host meets first: an option typed wrong, the settings file given in
// place of its directory, a directory that is not there, F1 on a line, a
// terminal without colour, and a small terminal after a page change.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {
namespace {

TEST_F(EndToEndTest, AMistypedOptionIsRefusedWithTheUsageBeforeTheScreenStarts) {
  for (const std::string option : {"-v", "--hlep", "-"}) {
    const Finished finished = runProgram({kProgram, option}, "/dev/null");
    EXPECT_EQ(finished.status, 2) << option;
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "varnidex: no option " + option +
                                "\nUsage: varnidex [GAME-DIRECTORY]; try 'varnidex --help'.\n");
  }
  EXPECT_EQ(directoryListing(), std::set<std::string>{});
}

TEST_F(EndToEndTest, TheHelpListsFOneAndFitsEightyColumns) {
  const Finished help = runProgram({kProgram, "--help"}, "/dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("\n  F1, ;      "), std::string::npos) << help.out;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(EndToEndTest, TheSettingsFileGivenForItsDirectoryIsEdited) {
  Config odd;
  odd.set_stargates_enabled(0);
  writeFile(imageOf(odd));
  const auto pane = start(80, 50, settingsFile().string());
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  EXPECT_NE(pane->line(1).find(", editing: " + directory.string().substr(0, 10)), std::string::npos)
      << pane->describe();
  EXPECT_EQ(pane->line(50), std::string(80, ' '));
  pane->keys({"Space", "F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  EXPECT_EQ(fileBytes(), imageOf(Config{}));
}

TEST_F(EndToEndTest, FOneSaysWhatEachKindOfLineAllows) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  const struct {
    std::vector<std::string> keys;  // from the line before
    std::string text;
  } steps[] = {
      {{"F1"}, "Stargates enabled: no or yes, default yes (varnidex-cli: stargates_enabled)"},
      {std::vector<std::string>(8, "Down"),
       "prop. factor: 1.00 to 3.00, default 1.20 (varnidex-cli: stargate_prop_factor)"},
      {std::vector<std::string>(9, "Down"),
       "Lizards: 50 to 200, default 110 (varnidex-cli: fighter_skill.lizards)"},
      {std::vector<std::string>(19, "Down"),
       "Lizards: no, yes or never, default no (varnidex-cli: cmrd_race.lizards)"},
      {{"PgDn", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"},
       "Tholian: 0 to 200, default 5 (varnidex-cli: space_torp_cost.crystal)"},
  };
  for (const auto& step : steps) {
    pane->keys(step.keys);
    pane->keys({"F1"});
    std::string expected = step.text;
    expected.resize(80, ' ');
    EXPECT_TRUE(waitUntil([&] { return pane->line(50) == expected; })) << step.text << "\n"
                                                                       << pane->describe();
    const CellStyle style = pane->styles()[49][0];
    EXPECT_EQ(style.bg, 1) << "red, in the terminal's numbers";
  }
  // ';' is F1's scan code and does the same; the next key takes the message away.
  pane->keys({"Up"});
  EXPECT_TRUE(waitUntil([&] { return pane->line(50) == std::string(80, ' '); }))
      << pane->describe();
  pane->bytes("3b");  // tmux takes a lone ; for the end of its command
  EXPECT_TRUE(showsAt(*pane, 50, 1, "Borg: 0 to 200, default 0"));
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

TEST_F(EndToEndTest, AMissingDirectoryIsSaidOnRowFiftyAtStart) {
  const auto pane = start(80, 50, (directory / "missing").string());
  ASSERT_TRUE(showsAt(*pane, 50, 1, "no such directory: F10 cannot save here   "));
  EXPECT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

// NO_COLOR set and not empty turns colour off; the message then stands out in
// reverse video as the bars do. An empty NO_COLOR counts as unset.
TEST_F(EndToEndTest, WithoutColourTheMessageStandsOutAndAnEmptyNoColorKeepsColour) {
  for (const std::string value : {"1", ""}) {
    const TmuxSession pane({"/usr/bin/env", "NO_COLOR=" + value, kLauncher, report.path().string(),
                            kShellLine, kProgram, (directory / "missing").string()},
                           80, 50, directory.string());
    ASSERT_TRUE(showsAt(pane, 50, 1, "no such directory")) << "NO_COLOR=" << value;
    const auto styles = pane.styles();
    const CellStyle message = styles[49][0];
    const CellStyle title = styles[0][0];
    const CellStyle line = styles[3][4];
    if (value.empty()) {
      EXPECT_EQ(message.bg, 1) << "red";
      EXPECT_EQ(title.bg, 4) << "blue";
    } else {
      EXPECT_TRUE(message.reverse);
      EXPECT_TRUE(title.reverse);
      EXPECT_FALSE(line.reverse);
      EXPECT_EQ(message.bg, -1);
    }
    pane.keys({"Escape"});
    EXPECT_TRUE(endedWith(pane, kQuitFarewell));
    report.remove();
  }
}

// After a page change a small terminal shows the new page from its top,
// heading and all, wherever the view stood on the page before.
TEST_F(EndToEndTest, APageChangeOnASmallTerminalShowsTheNewPageFromItsTop) {
  const auto pane = start(80, 24);
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes"));
  pane->keys(std::vector<std::string>(30, "Down"));
  ASSERT_TRUE(selected(*pane, 5, "  nova chance:   1"));
  pane->keys({"PgDn"});
  ASSERT_TRUE(selected(*pane, 5, "  fighter fuel usage:  10"));
  // Rows 2 to 23 between the title and the key help: row 4 on line 4.
  EXPECT_EQ(pane->line(4).substr(0, 27), "    Additional AFM settings") << pane->describe();
  EXPECT_EQ(pane->cursor().row, 5);
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

// Twenty steps of 0.01 from the default 1.20 show 1.40, and the file holds
// the double 1.4 itself, not the sum's drift.
TEST_F(EndToEndTest, TwentyStepsOfThePropulsionFactorSaveExactlyWhatTheyShow) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys(std::vector<std::string>(8, "Down"));
  ASSERT_TRUE(selected(*pane, 24, "1.20", 12));
  pane->type(std::string(20, '+'));
  ASSERT_TRUE(selected(*pane, 24, "1.40", 12));
  pane->keys({"F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  Config expected;
  expected.set_stargate_prop_factor(1.4);
  EXPECT_EQ(fileBytes(), imageOf(expected));
}

// Another saver holds the lock of the game directory: F10 says that it waits,
// and saves once the lock is free.
TEST_F(EndToEndTest, ASaveThatWaitsForAnotherSaysSo) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  const int held = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  pane->keys({"Space", "F10"});
  EXPECT_TRUE(showsAt(*pane, 50, 1,
                      "Waiting for another program's save of varnidex.hst: at most 10 seconds"));
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  ::close(held);
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  Config expected;
  expected.set_stargates_enabled(0);
  EXPECT_EQ(fileBytes(), imageOf(expected));
}

}  // namespace
}  // namespace varnidex::e2e
