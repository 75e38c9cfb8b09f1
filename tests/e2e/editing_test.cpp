// Editing as a user does it, and what reaches the file.
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {
namespace {

// Keys to send, then where the edited line must show what, with the cursor behind it.
// A key of one character is typed as it is; longer ones are tmux key names.
struct Step {
  std::vector<std::string> keys;
  int row;
  int column;
  std::string text;
};

TEST_F(EndToEndTest, EveryKindOfEditShowsOnItsLineAndF10SavesExactlyTheEdits) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  const std::vector<Step> steps = {
      // A flag: Space, Enter and '-' all toggle it.
      {{"Space"}, 4, 24, "no "},
      {{"Enter"}, 4, 24, "yes"},
      {{"-"}, 4, 24, "no "},
      // Digits build on the value shown; Down commits them and moves on.
      {{"Down"}, 5, 24, " 100"},
      {{"5"}, 5, 24, "1005"},
      {{"Down"}, 6, 24, " 150"},
      // Esc takes an entry back and leaves the program running.
      {{"7"}, 6, 24, "1507"},
      {{"Escape"}, 6, 24, " 150"},
      {times(6, "Down"), 12, 24, "1.20"},
      {{"+"}, 12, 24, "1.21"},
      // Backspace drops digits; Enter ends the entry without stepping, the next
      // Enter steps the fighter range.
      {times(7, "Down"), 21, 25, "150"},
      {{"BSpace"}, 21, 25, " 15"},
      {{"BSpace"}, 21, 25, "  1"},
      {{"BSpace"}, 21, 25, "  0"},
      {{"4"}, 21, 25, "  4"},
      {{"2"}, 21, 25, " 42"},
      {{"Enter"}, 21, 25, " 42"},
      {{"Enter"}, 21, 25, " 43"},
      // The nova chance stops at its lower limit.
      {times(15, "Down"), 42, 20, "  1"},
      {{"-"}, 42, 20, "  0"},
      {{"-", "Down"}, 43, 20, "10"},
      // A three-state race setting cycles; Space acts as '+'.
      {times(4, "Down"), 8, 55, "never"},
      {{"+"}, 8, 55, "no   "},
      {{"+"}, 8, 55, "yes  "},
      {{"Space"}, 8, 55, "never"},
      {{"-"}, 8, 55, "yes  "},
      {times(12, "Down"), 22, 55, "8000"},
      {{"BSpace"}, 22, 55, " 800"},
      {{"1"}, 22, 55, "8001"},
  };
  for (const Step& step : steps) {
    send(*pane, step.keys);
    ASSERT_TRUE(selected(*pane, step.column, step.text, step.row)) << "after " << step.keys.back();
  }
  EXPECT_EQ(pane->line(42).substr(4, 18), "  nova chance:   0");

  // F10 ends the entry of 8001 and saves it with everything else.
  pane->keys({"F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));

  Config expected;
  expected.set_stargates_enabled(0);
  expected.set_stargate_cost_tritanium(1005);
  expected.set_stargate_prop_factor(expected.get_stargate_prop_factor() + 0.01);
  expected.set_fighter_range(43);
  expected.set_nova_chance(0);
  expected.set_cmrd_race(Federation, 1);
  expected.set_hfid_cost(8001);
  EXPECT_EQ(fileBytes(), imageOf(expected));
  EXPECT_EQ(directoryListing(), std::set<std::string>{"varnidex.hst"});
}

// Esc and a key typed within the Esc wait during digit entry: the Esc takes
// the entry back, then the key acts.
TEST_F(EndToEndTest, EscAndDownTypedQuicklyEndTheEntryWithTheOldValueThenMove) {
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Down", "5", "Escape", "Down"});
  ASSERT_TRUE(selected(*pane, 24, " 150", 6));
  EXPECT_EQ(pane->line(5).substr(23, 4), " 100") << pane->describe();
  pane->keys({"F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  EXPECT_EQ(fileBytes(), imageOf(Config()));
}

TEST_F(EndToEndTest, CapitalDSavesLikeF10) {
  Config odd;
  odd.set_cmrd_race(Lizards, 5);  // kept as it is: only edited lines change
  writeFile(imageOf(odd));
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  pane->type("D");
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  odd.set_stargates_enabled(0);
  EXPECT_EQ(fileBytes(), imageOf(odd));
}

TEST_F(EndToEndTest, ASmallTerminalFollowsTheCursorToTheEndsOfBothPages) {
  const auto pane = start(80, 24);
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes"));

  // Up from line 1 selects line 65, row 43 of the screen, below the terminal's 24 rows.
  pane->keys({"Up"});
  ASSERT_TRUE(selected(*pane, 40, "Tholian free torps:  2"));
  const int row = pane->cursor().row;
  ASSERT_GE(row, 3);
  // The rows around it are the screen's rows around it.
  EXPECT_EQ(pane->line(row - 1).substr(0, 45), "      nova chance:   1" + std::string(23, ' '));
  EXPECT_EQ(pane->line(row - 2).substr(39, 22), "Self Destruction:  yes");

  const std::vector<Step> steps = {
      {{"+"}, 0, 40, "Tholian free torps:  3"}, {{"PgDn"}, 0, 5, "  fighter fuel usage:  10"},
      {{"Up"}, 0, 5, "  missile damage:  100"}, {{"BSpace"}, 0, 5, "  missile damage:   10"},
      {{"7"}, 0, 5, "  missile damage:  107"},  {{"Down"}, 0, 5, "  fighter fuel usage:  10"},
      {{"Up"}, 0, 5, "  missile damage:  107"},
  };
  for (const Step& step : steps) {
    send(*pane, step.keys);
    ASSERT_TRUE(selected(*pane, step.column, step.text)) << "after " << step.keys.back();
  }

  pane->keys({"F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  Config expected;
  expected.set_tholian_free_torps(3);
  expected.set_missile_damage(107);
  EXPECT_EQ(fileBytes(), imageOf(expected));
}

}  // namespace
}  // namespace varnidex::e2e
