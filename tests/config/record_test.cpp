// The settings record: its default image, where each field lives, and what
// the setters store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "config/config.hpp"
#include "tests/support/file_bytes.hpp"

namespace varnidex {
namespace {

using support::Bytes;
using support::imageOf;

// Each number goes through std::uint16_t and is pushed low byte first, whatever the byte order of
// the machine, so 300 (0x012C) becomes 2C 01.
void appendWords(Bytes& bytes, std::initializer_list<int> words) {
  for (const int word : words) {
    const auto bits = static_cast<std::uint16_t>(word);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
}

// The defaults written out word by word in record order, independently of the field table.
Bytes expectedDefaultImage() {
  Bytes bytes;
  appendWords(bytes, {1, 100, 150, 300, 200, 500, 1500, 400});
  // The double 1.2 has the bits 0x3FF3333333333333, spelled here low byte first. Eight words come
  // before it, so it lands at bytes 16 to 23.
  const Bytes onePointTwo{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xF3, 0x3F};
  bytes.insert(bytes.end(), onePointTwo.begin(), onePointTwo.end());
  appendWords(bytes, {100, 1, 1, 1, 1, 1, 150});
  appendWords(bytes, {100, 110, 95, 100, 100, 60, 90, 105, 125, 130, 150});
  appendWords(bytes, {20, 1, 100, 1, 10, 1});
  appendWords(bytes, {2, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0});
  appendWords(bytes, {3000, 50, 1});
  appendWords(bytes, {2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0});
  appendWords(bytes, {8000, 100, 1, 400, 1, 1, 2, 10, 0});
  appendWords(bytes, {0, 0, 5, 5, 5, 0, 5, 0, 0, 0, 0});
  appendWords(bytes, {1, 150, 100, 100, 100, 100});
  // The lists hold 83 words, 166 bytes, and the double adds 8, which makes 174. A new setting
  // needs its default added here at its place in the record.
  return bytes;
}

TEST(SettingsRecord, NewRecordHoldsEveryDefault) {
  const Config record;
  const Bytes expected = expectedDefaultImage();
  // Stops here when the number of settings is wrong, since the comparison of contents below would
  // then only print two long images that are out of step.
  ASSERT_EQ(expected.size(), Config::kImageSize);
  EXPECT_EQ(imageOf(record), expected);
  EXPECT_DOUBLE_EQ(record.get_stargate_prop_factor(), 1.2);
}

TEST(SettingsRecord, ProgramWideRecordStartsWithDefaults) {
  // This reads the shared object itself, so it passes only while no earlier test in the same
  // process has changed config.
  EXPECT_EQ(imageOf(config), expectedDefaultImage());
}

TEST(SettingsRecord, SetDefaultsUndoesEveryChange) {
  Config record;
  // 0xA5 occurs nowhere in the default image, so a byte that setDefaults() skipped would show in
  // the comparison.
  record.image().fill(0xA5);
  record.setDefaults();
  EXPECT_EQ(imageOf(record), expectedDefaultImage());
}

// Each row stores 0x1234 in one word; only the two bytes at the field's
// offset in the file may change, low byte first.
struct FieldPlace {
  Field field;
  Race race;
  // Counted in bytes from the start of the image, not in words. The test also writes offset + 1,
  // so 172 is the highest place that fits.
  std::size_t offset;
};

class FieldOffset : public testing::TestWithParam<FieldPlace> {};

TEST_P(FieldOffset, StoreWritesOnlyItsOwnWord) {
  const FieldPlace& place = GetParam();
  Config record;
  // The expected image is patched by hand from the defaults, so a wrong offset in the field table
  // cannot cancel itself out.
  Bytes expected = imageOf(record);
  expected[place.offset] = 0x34;
  expected[place.offset + 1] = 0x12;
  record.setValue(place.field, place.race, 0x1234);
  EXPECT_EQ(imageOf(record), expected);
  // Reading back alone would prove little, because value() and setValue() could share the same
  // wrong offset. It counts only together with the image comparison above.
  EXPECT_EQ(record.value(place.field, place.race), 0x1234);
}

// Per-race settings take eleven words in a row, so their last element lies 20 bytes after the
// first, as in 38 + 2 * 10 = 58. The rows name both ends of such a block, and NoRace goes with
// settings that have a single value. The two three-state blocks have their own test further down.
INSTANTIATE_TEST_SUITE_P(RecordOrder, FieldOffset,
                         testing::Values(FieldPlace{Field::stargates_enabled, NoRace, 0},
                                         FieldPlace{Field::stargate_base_range, NoRace, 14},
                                         FieldPlace{Field::stargate_armor, NoRace, 24},
                                         FieldPlace{Field::fighter_gather, NoRace, 26},
                                         FieldPlace{Field::fighter_attack, NoRace, 28},
                                         FieldPlace{Field::fighter_transfer, NoRace, 34},
                                         FieldPlace{Field::fighter_skill, Federation, 38},
                                         FieldPlace{Field::fighter_skill, Colonies, 58},
                                         FieldPlace{Field::ramscoop_efficiency, NoRace, 60},
                                         FieldPlace{Field::cmrd_enable, NoRace, 70},
                                         FieldPlace{Field::cmrd_cost, NoRace, 94},
                                         FieldPlace{Field::cmrd_save_defense, NoRace, 96},
                                         FieldPlace{Field::hfid_cost, NoRace, 122},
                                         FieldPlace{Field::hfid_save_defense, NoRace, 124},
                                         FieldPlace{Field::fighter_fuel_usage, NoRace, 136},
                                         FieldPlace{Field::space_torp_cost, Federation, 140},
                                         FieldPlace{Field::space_torp_cost, Colonies, 160},
                                         FieldPlace{Field::longrange_torps, NoRace, 162},
                                         FieldPlace{Field::missile_damage, NoRace, 172}),
                         [](const testing::TestParamInfo<FieldPlace>& row) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores. fighter_skill has two rows, so the race is what tells
                           // them apart, and NoRace must have an entry in kRaceNames too.
                           const FieldInfo& field = fieldInfo(row.param.field);
                           return std::string(field.name) + "_" +
                                  std::string(kRaceNames[static_cast<std::size_t>(row.param.race)]);
                         });

TEST(SettingsRecord, FighterGatherIsStoredFirstOfTheMissionFlags) {
  Config record;
  // The default is 1, so storing 0 is a visible change. Had the setter followed the screen order,
  // the 0 would have turned up at 34 instead of 26.
  record.set_fighter_gather(0);
  EXPECT_EQ(record.image()[26], 0);
  EXPECT_EQ(record.image()[27], 0);
  EXPECT_EQ(record.image()[34], 1);  // fighter_transfer, last on screen before gather
  EXPECT_STREQ(record.fighter_gather_text(), "no ");
}

TEST(SettingsRecord, ThreeStateElementsLieInRaceOrder) {
  Config record;
  record.set_cmrd_race(Fascists, 0);  // default 1, at 72 + 2 * 3
  record.set_hfid_race(Colonies, 1);  // default 0, at 100 + 2 * 10
  // 0 and 1 fit into the low byte of a word, so looking at that byte is enough. Both differ from
  // the defaults, or an unwritten element would pass.
  EXPECT_EQ(record.image()[78], 0);
  EXPECT_EQ(record.image()[120], 1);
}

TEST(SettingsRecord, RealSettingOccupiesBytes16To23) {
  Config record;
  Bytes expected = imageOf(record);
  // 2.5 is 0x4004000000000000, low byte first. It lies between the limits 1 and 3, so the setter
  // stores it unchanged.
  const Bytes twoPointFive{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40};
  std::copy(twoPointFive.begin(), twoPointFive.end(), expected.begin() + 16);
  record.set_stargate_prop_factor(2.5);
  EXPECT_EQ(imageOf(record), expected);
}

TEST(SettingsRecord, WordsAreSignedAndStoredWithoutLimits) {
  Config record;
  record.set_fighter_skill(Cyborg, -7);
  // -32768 and 32767 are the two ends of std::int16_t, so a clamp, or a step through an unsigned
  // type on the way back, would show.
  record.set_stargate_cost_mc(-32768);
  record.set_nova_chance(32767);
  EXPECT_EQ(record.get_fighter_skill(Cyborg), -7);
  EXPECT_EQ(record.get_stargate_cost_mc(), -32768);
  EXPECT_EQ(record.get_nova_chance(), 32767);
  EXPECT_EQ(record.image()[10], 0x00);  // -32768 is 00 80
  EXPECT_EQ(record.image()[11], 0x80);
}

struct RealCase {
  double given;
  double stored;
};

class RealClamp : public testing::TestWithParam<RealCase> {};

TEST_P(RealClamp, StoresValueKeptWithinOneToThree) {
  Config record;
  record.set_stargate_prop_factor(GetParam().given);
  // The comparison is exact on purpose: 1.0000001 must come back as the very same double, not
  // merely a close one.
  EXPECT_EQ(record.get_stargate_prop_factor(), GetParam().stored) << "given " << GetParam().given;
}

// NaN compares false with both limits, so a clamp that only asked "below 1?" and "above 3?" would
// let it through. The last row demands 1.0 for it.
INSTANTIATE_TEST_SUITE_P(Limits, RealClamp,
                         testing::Values(RealCase{3.01, 3.0}, RealCase{0.99, 1.0},
                                         RealCase{1.0, 1.0}, RealCase{3.0, 3.0}, RealCase{2.5, 2.5},
                                         RealCase{1.0000001, 1.0000001}, RealCase{-0.0, 1.0},
                                         RealCase{std::numeric_limits<double>::infinity(), 3.0},
                                         RealCase{-std::numeric_limits<double>::infinity(), 1.0},
                                         RealCase{std::numeric_limits<double>::quiet_NaN(), 1.0}));

struct StateCase {
  std::int16_t given;
  std::int16_t stored;
};

class ThreeStateWrap : public testing::TestWithParam<StateCase> {};

TEST_P(ThreeStateWrap, BothDeviceSettersWrapAroundTheRing) {
  // Federation and Colonies are the ends of the race block and Crystal lies between them, so a
  // setter that treated an end differently would be noticed.
  for (const Race race : {Federation, Crystal, Colonies}) {
    Config record;
    record.set_cmrd_race(race, GetParam().given);
    record.set_hfid_race(race, GetParam().given);
    EXPECT_EQ(record.get_cmrd_race(race), GetParam().stored)
        << kRaceNames[static_cast<std::size_t>(race)];
    EXPECT_EQ(record.get_hfid_race(race), GetParam().stored)
        << kRaceNames[static_cast<std::size_t>(race)];
  }
}

// The ring is not a remainder by 3. Anything above 2 becomes 0 and anything below 0 becomes 2:
// 32767 leaves remainder 1 but is stored as 0. That suits stepping by one in either direction.
INSTANTIATE_TEST_SUITE_P(Ring, ThreeStateWrap,
                         testing::Values(StateCase{0, 0}, StateCase{1, 1}, StateCase{2, 2},
                                         StateCase{3, 0}, StateCase{-1, 2}, StateCase{32767, 0},
                                         StateCase{-32768, 2}));

TEST(SettingsRecord, FlagTextIsYesForAnyNonZeroWord) {
  Config record;
  record.set_beam_enable(0);
  EXPECT_STREQ(record.beam_enable_text(), "no ");
  // The word keeps its value and only the text reduces it to yes or no. -1 makes sure that the
  // text asks for non-zero, not for greater than zero.
  for (const std::int16_t word : std::initializer_list<std::int16_t>{1, 2, -1}) {
    record.set_beam_enable(word);
    EXPECT_EQ(record.get_beam_enable(), word);
    EXPECT_STREQ(record.beam_enable_text(), "yes") << word;
  }
}

TEST(SettingsRecord, StateTextNamesTheThreeStatesAndFlagsAnythingElse) {
  // The three valid texts are padded to five characters, so the trailing blanks are part of the
  // result.
  EXPECT_STREQ(Config::state_text(0), "no   ");
  EXPECT_STREQ(Config::state_text(1), "yes  ");
  EXPECT_STREQ(Config::state_text(2), "never");
  EXPECT_STREQ(Config::state_text(3), "bad data");
  EXPECT_STREQ(Config::state_text(-1), "bad data");
}

TEST(SettingsRecord, BadThreeStateFromFileStaysUntilStored) {
  Config record;
  // Writing through image() goes round the setter, which would have wrapped 5 to 0. The high byte
  // is 0 by default, so the word reads as 5.
  record.image()[72 + 2 * 4] = 5;  // cmrd_race of the Privateers, as a file could hold it
  EXPECT_EQ(record.get_cmrd_race(Privateers), 5);
  EXPECT_STREQ(record.cmrd_race_text(Privateers), "bad data");
  record.set_cmrd_race(Privateers, 1);
  EXPECT_STREQ(record.cmrd_race_text(Privateers), "yes  ");
}

TEST(SettingsRecord, NaNFromFileStaysUntilStepped) {
  Config record;
  const Bytes nan{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x7F};
  std::copy(nan.begin(), nan.end(), record.image().begin() + 16);
  EXPECT_TRUE(std::isnan(record.get_stargate_prop_factor()));
  EXPECT_TRUE(std::equal(nan.begin(), nan.end(), record.image().begin() + 16));
  // NaN + 0.1 is still NaN, so it is the setter that brings the value back into range, at the
  // lower limit.
  record.set_stargate_prop_factor(record.get_stargate_prop_factor() + 0.1);
  EXPECT_EQ(record.get_stargate_prop_factor(), 1.0);
}

class RaceOutOfRange : public testing::TestWithParam<int> {};

TEST_P(RaceOutOfRange, ReadsZeroAndWritesNothing) {
  const auto race = static_cast<Race>(GetParam());
  Config record;
  record.image().fill(0x5A);  // every word non-zero, so a stray read would show
  const Bytes before = imageOf(record);
  EXPECT_EQ(record.get_fighter_skill(race), 0);
  EXPECT_EQ(record.get_space_torp_cost(race), 0);
  EXPECT_EQ(record.get_cmrd_race(race), 0);
  EXPECT_EQ(record.get_hfid_race(race), 0);
  // 7 and 1 both differ from the word 0x5A5A, so a store that landed on any neighbour would change
  // the image.
  record.set_fighter_skill(race, 7);
  record.set_space_torp_cost(race, 7);
  record.set_cmrd_race(race, 1);
  record.set_hfid_race(race, 1);
  EXPECT_EQ(imageOf(record), before);
}

// 0 and 12 lie directly on either side of the eleven races, where an off-by-one check would slip.
// -1 and 1000 lie further out.
INSTANTIATE_TEST_SUITE_P(Races, RaceOutOfRange, testing::Values(0, 12, -1, 1000));

}  // namespace
}  // namespace varnidex
