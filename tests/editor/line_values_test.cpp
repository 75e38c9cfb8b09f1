/*
 * Checks how a value reaches the record through the selected line: storeLineValue and lineValue
 * take no position but work on currentPage and currentLine, so select comes before them. Results
 * are read back from the record's bytes, through the getters or from the screen row, which shows
 * both the stored word and its drawing.
 */
#include "editor/line_values.hpp"

#include <gtest/gtest.h>

#include "catalogue/line_rules.hpp"
#include "tests/editor/editor_fixture.hpp"

namespace varnidex {
namespace {

using LineValueTest = EditorTest;

struct StoreCase {
  int page;
  int line;
  std::int16_t value;
  bool commit;
  std::int16_t stored;
};

TEST_F(LineValueTest, StoreAppliesTheLineLimitsOnlyOnCommit) {
  const StoreCase cases[] = {
      {1, 2, 10000, true, 9999}, {1, 2, -1, true, 0},       // stargate cost tritanium
      {1, 8, 0, true, 1},        {1, 8, 4001, true, 4000},  // stargate base range
      {1, 32, 0, true, 1},       {1, 32, 51, true, 50},     // nova delay
      {1, 17, 49, true, 50},     {1, 27, 201, true, 200},   // fighter skills
      {1, 62, 1501, true, 1500}, {1, 65, 51, true, 50},     // beam fuel, tholian torps
      {2, 1, 51, true, 50},      {2, 13, -5, true, 0},      // fighter fuel, torp cost
      {1, 30, 501, true, 500},   {1, 34, 12345, false, 12345},
      {1, 34, 250, true, 250},   {2, 19, -32768, false, -32768},
      {1, 1, 7, true, 7},        {1, 15, -3, true, -3},  // flags have no limits
  };
  for (const StoreCase& c : cases) {
    select(c.page, c.line);
    storeLineValue(c.value, c.commit);
    // Reads the word at its documented offset, so a mistake shared by setter and getter would
    // still show.
    EXPECT_EQ(valueOf(c.page, c.line), c.stored)
        << "page " << c.page << " line " << c.line << " value " << c.value;
  }
}

TEST_F(LineValueTest, ThreeStateLinesWrapWithOrWithoutCommit) {
  // Wrapping is no remainder: anything above 2 becomes 0, so 7 gives 0 and not 1, and -1 becomes
  // 2.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{3, 0}, {-1, 2}, {7, 0}, {2, 2}, {1, 1}};
  for (const bool commit : {false, true}) {
    for (const auto& [value, stored] : cases) {
      select(1, 38);  // cmrd Birdmen
      storeLineValue(value, commit);
      EXPECT_EQ(config.get_cmrd_race(Birdmen), stored);
      select(1, 60);  // hfid Colonies
      storeLineValue(value, commit);
      EXPECT_EQ(config.get_hfid_race(Colonies), stored);
    }
  }
}

TEST_F(LineValueTest, StoreRedrawsTheLineAndLeavesTheCursorBehindIt) {
  select(1, 34);  // cmrd cost
  storeLineValue(12345, false);
  // Eight characters are compared so that leftovers show: when 9999 replaces 12345, the fifth
  // digit has to be blanked.
  EXPECT_EQ(shownValue(1, 34, 8), "12345   ");
  storeLineValue(12345, true);
  EXPECT_EQ(shownValue(1, 34, 8), "9999    ");
  // The value starts at column 55 and has four digits, which puts the cursor at 59.
  EXPECT_EQ(screenState().column, 59);
  EXPECT_EQ(currentLine, 34);
}

TEST_F(LineValueTest, LineValueIsRawAndZeroOutsideTheCatalogue) {
  setRawValue(1, 11, 7);
  select(1, 11);
  EXPECT_EQ(lineValue(), 7);
  setRawValue(1, 36, 5);
  select(1, 36);
  EXPECT_EQ(lineValue(), 5);
  for (const auto& [page, line] : {std::pair{1, 0}, {1, 66}, {2, 20}, {3, 1}, {0, 1}}) {
    select(page, line);
    EXPECT_EQ(lineValue(), 0);
    storeLineValue(5, true);  // changes nothing
  }
  // The whole image is compared, so a stray store anywhere would show. Writing the low bytes is
  // enough as long as the defaults of both lines have a high byte of 0.
  EXPECT_EQ(config.image(), [&] {
    Config expected;
    expected.image()[static_cast<std::size_t>(support::expectedLine(1, 11)->offset)] = 7;
    expected.image()[static_cast<std::size_t>(support::expectedLine(1, 36)->offset)] = 5;
    return expected.image();
  }());
}

// A setting is named by its field and race, with NoRace where it has no value per race. Flags and
// three-state settings have no limits, so the result is empty for them.
TEST_F(LineValueTest, SettingLimitsAreFoundThroughTheLineThatShowsTheSetting) {
  EXPECT_EQ(settingLimits(Field::fighter_skill, Cyborg)->lower, 50);
  EXPECT_EQ(settingLimits(Field::stargate_base_range, NoRace)->lower, 1);
  EXPECT_EQ(settingLimits(Field::missile_damage, NoRace)->upper, 500);
  EXPECT_FALSE(settingLimits(Field::cmrd_race, Federation));
  EXPECT_FALSE(settingLimits(Field::stargates_enabled, NoRace));
}

}  // namespace
}  // namespace varnidex
