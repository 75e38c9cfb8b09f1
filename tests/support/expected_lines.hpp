// The 84 setting lines as the program's documentation describes them, written
// out by hand: where each line stands and what it says, the setting it shows
// (field, race, and the offset of its word in varnidex.hst), how it writes its
// value, the limits a committed value is kept in, the default, and what the
// editing keys do on it. Tests check the catalogue, the record and the editor
// against this table; nothing in it comes from the program's own tables.
#pragma once

#include <array>
#include <string_view>

namespace varnidex::support {

// How a line writes its value.
enum class Format { Flag, Number, Real, ThreeState };

// What the editing keys do on a line. '+': "toggle", "+1", "+0.01" or "next";
// '-': "toggle", "-1", "-0.01" or "previous"; Enter and Space: what '+' does,
// or "none"; the digits and Backspace: "entry" (digit entry) or "none".
struct Keys {
  // Tests match these words as text, so the spelling is part of the table: "+1" and "+0.01" are
  // names of steps, not numbers to parse.
  std::string_view plus;
  // On a line that steps, this undoes what plus did: "+1" pairs with "-1", "next" with "previous".
  // A flag has "toggle" in both.
  std::string_view minus;
  // Holds either the same word as plus or "none". A key set whose Enter did something else would
  // need a new word here and in the tests that read it.
  std::string_view enter;
  // Only Number lines have "entry", and one of them, tholian_free_torps, has "none", so the format
  // alone does not tell whether digits are accepted.
  std::string_view digits;
};

// A flag has two values, so stepping up and stepping down come to the same thing, and both are
// written "toggle".
inline constexpr Keys kFlagKeys{"toggle", "toggle", "toggle", "none"};
// The usual set for Number lines; the two sets below each differ from it in one word.
inline constexpr Keys kNumberKeys{"+1", "-1", "none", "entry"};
// Differs from kNumberKeys only in Enter, which steps up here instead of doing nothing. One row
// uses it, so merging the two sets would lose that exception.
inline constexpr Keys kEnterStepsKeys{"+1", "-1", "+1", "entry"};  // the fighter range
// Differs from kNumberKeys only in the digits: the value can be stepped but not typed.
inline constexpr Keys kNoEntryKeys{"+1", "-1", "none", "none"};    // the Tholian free torps
// The step is a hundredth, so from the default of 1.2 one '+' is expected to give 1.21 and one '-'
// 1.19. Only the stargate_prop_factor row uses this set.
inline constexpr Keys kRealKeys{"+0.01", "-0.01", "none", "none"};
// With three states the direction matters, so plus and minus have different words, unlike on a
// flag. The words do not say what happens at the first or the last state.
inline constexpr Keys kStateKeys{"next", "previous", "next", "none"};

// One row of the table, filled by position in the order of these members. Many neighbours are
// plain ints, so swapping two members, or two numbers in a row, still compiles and only shows as a
// wrong expectation. A new member has to be added to the rows in the same place.
struct ExpectedLine {
  // Page and line together are the key of a row; expectedLine searches by both.
  int page;
  int line;
  int row;  // of the label, counted from 1 like the column
  int column;
  std::string_view heading;  // on the row above; "" where the line starts no group
  std::string_view label;
  // Equals column plus the length of the label, trailing spaces included: "Stargates enabled: "
  // has 19 characters and starts at 5, so its value begins at 24. Changing the padding of a label
  // means changing this number too.
  int valueFrom;             // the column where the value begins
  // Not unique by itself: the eleven rows of fighter_skill share one name, as do those of
  // cmrd_race, hfid_race and space_torp_cost. Together with race it names one setting.
  std::string_view setting;  // the field of the record
  // In the per-race groups the offset follows from it as first offset + 2 * (race - 1):
  // fighter_skill starts at 38, so race 7 is at 38 + 12 = 50. Go by this number and not by the
  // label, since page 2 labels some races differently, such as "Borg" for race 6, which is
  // "Cyborg" on page 1.
  int race;                  // 1..11 in the game's race order, 0 where not per race
  int offset;                // of the line's word in the record (the 8 bytes of the Real line)
  // Decides which of the members below carry meaning: width counts for Number and Real, the limits
  // for Number only, and the unused ones are 0.
  Format format;
  // Wide enough for the upper limit on every Number line: 9999 has width 4, 500 has width 3, and
  // the ramscoop's 50 has width 2.
  int width;  // of a Number or Real value
  // Not always 0: stargate_base_range and nova_delay start at 1 and the fighter skills at 50. A 0
  // on a line of another format is a filler and not a limit.
  int lower;  // the limits of a committed value, on Number lines
  // Both limits belong to the allowed range, and every Number line's default lies within them;
  // nova_delay, for example, has 1 to 50 with a default of 10.
  int upper;  // (the sunscoop efficiency's 500 is the program's choice of 200 or 500)
  // A double because of the one Real line, with 1.2. The other defaults are small whole numbers,
  // which a double holds exactly: 0 or 1 for a flag, 0 to 2 for a three-state line.
  double defaultValue;
  // A copy of one of the constants above, which therefore have to be defined before the table.
  Keys keys;
};

// Page 1 lines 1..65, then page 2 lines 1..19.
// clang-format off
inline constexpr std::array<ExpectedLine, 84> kExpectedLines{{
    {1, 1, 4, 5, "", "Stargates enabled: ", 24, "stargates_enabled", 0, 0, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 2, 5, 5, "", "  cost tritanium:  ", 24, "stargate_cost_tritanium", 0, 2, Format::Number, 4, 0, 9999, 100, kNumberKeys},
    {1, 3, 6, 5, "", "  cost duranium:   ", 24, "stargate_cost_duranium", 0, 4, Format::Number, 4, 0, 9999, 150, kNumberKeys},
    {1, 4, 7, 5, "", "  cost molybdenum: ", 24, "stargate_cost_molybdenum", 0, 6, Format::Number, 4, 0, 9999, 300, kNumberKeys},
    {1, 5, 8, 5, "", "  cost supplies:   ", 24, "stargate_cost_supplies", 0, 8, Format::Number, 4, 0, 9999, 200, kNumberKeys},
    {1, 6, 9, 5, "", "  cost MC:         ", 24, "stargate_cost_mc", 0, 10, Format::Number, 4, 0, 9999, 500, kNumberKeys},
    {1, 7, 10, 5, "", "  maximum range:   ", 24, "stargate_max_range", 0, 12, Format::Number, 4, 0, 4000, 1500, kNumberKeys},
    {1, 8, 11, 5, "", "  base range:      ", 24, "stargate_base_range", 0, 14, Format::Number, 4, 1, 4000, 400, kNumberKeys},
    {1, 9, 12, 5, "", "  prop. factor:    ", 24, "stargate_prop_factor", 0, 16, Format::Real, 4, 0, 0, 1.2, kRealKeys},
    {1, 10, 13, 5, "", "  stargate armor:  ", 24, "stargate_armor", 0, 24, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {1, 11, 16, 5, "Advanced fighter missions", "  fighter attack:   ", 25, "fighter_attack", 0, 28, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 12, 17, 5, "", "  fighter bomb:     ", 25, "fighter_bomb", 0, 30, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 13, 18, 5, "", "  fighter patrol:   ", 25, "fighter_patrol", 0, 32, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 14, 19, 5, "", "  fighter transfer: ", 25, "fighter_transfer", 0, 34, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 15, 20, 5, "", "  fighter gather:   ", 25, "fighter_gather", 0, 26, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 16, 21, 5, "", "  fighter range:    ", 25, "fighter_range", 0, 36, Format::Number, 3, 0, 500, 150, kEnterStepsKeys},
    {1, 17, 24, 5, "Fighter skills: ", "  Federation:  ", 20, "fighter_skill", 1, 38, Format::Number, 3, 50, 200, 100, kNumberKeys},
    {1, 18, 25, 5, "", "  Lizards:     ", 20, "fighter_skill", 2, 40, Format::Number, 3, 50, 200, 110, kNumberKeys},
    {1, 19, 26, 5, "", "  Birdmen:     ", 20, "fighter_skill", 3, 42, Format::Number, 3, 50, 200, 95, kNumberKeys},
    {1, 20, 27, 5, "", "  Fascists:    ", 20, "fighter_skill", 4, 44, Format::Number, 3, 50, 200, 100, kNumberKeys},
    {1, 21, 28, 5, "", "  Privateers:  ", 20, "fighter_skill", 5, 46, Format::Number, 3, 50, 200, 100, kNumberKeys},
    {1, 22, 29, 5, "", "  Cyborg:      ", 20, "fighter_skill", 6, 48, Format::Number, 3, 50, 200, 60, kNumberKeys},
    {1, 23, 30, 5, "", "  Crystal:     ", 20, "fighter_skill", 7, 50, Format::Number, 3, 50, 200, 90, kNumberKeys},
    {1, 24, 31, 5, "", "  Empire:      ", 20, "fighter_skill", 8, 52, Format::Number, 3, 50, 200, 105, kNumberKeys},
    {1, 25, 32, 5, "", "  Robots:      ", 20, "fighter_skill", 9, 54, Format::Number, 3, 50, 200, 125, kNumberKeys},
    {1, 26, 33, 5, "", "  Rebels:      ", 20, "fighter_skill", 10, 56, Format::Number, 3, 50, 200, 130, kNumberKeys},
    {1, 27, 34, 5, "", "  Colonies:    ", 20, "fighter_skill", 11, 58, Format::Number, 3, 50, 200, 150, kNumberKeys},
    {1, 28, 37, 5, "Ramscoops", "  ramscoop efficiency: ", 28, "ramscoop_efficiency", 0, 60, Format::Number, 2, 0, 50, 20, kNumberKeys},
    {1, 29, 38, 5, "", "  sunscoop enable:     ", 28, "sunscoop_enable", 0, 62, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 30, 39, 5, "", "  sunscoop efficiency: ", 28, "sunscoop_efficiency", 0, 64, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {1, 31, 42, 5, "Nova", "  nova chance: ", 20, "nova_chance", 0, 66, Format::Number, 3, 0, 100, 1, kNumberKeys},
    {1, 32, 43, 5, "", "  nova delay:  ", 20, "nova_delay", 0, 68, Format::Number, 2, 1, 50, 10, kNumberKeys},
    {1, 33, 5, 40, "Core mineral reformation device", "  cmrd enable: ", 55, "cmrd_enable", 0, 70, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 34, 6, 40, "", "  cmrd cost:   ", 55, "cmrd_cost", 0, 94, Format::Number, 4, 0, 9999, 3000, kNumberKeys},
    {1, 35, 7, 40, "", "  cmrd save defense: ", 61, "cmrd_save_defense", 0, 96, Format::Number, 3, 0, 500, 50, kNumberKeys},
    {1, 36, 8, 40, "", "  Federation:  ", 55, "cmrd_race", 1, 72, Format::ThreeState, 0, 0, 0, 2, kStateKeys},
    {1, 37, 9, 40, "", "  Lizards:     ", 55, "cmrd_race", 2, 74, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 38, 10, 40, "", "  Birdmen:     ", 55, "cmrd_race", 3, 76, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 39, 11, 40, "", "  Fascists:    ", 55, "cmrd_race", 4, 78, Format::ThreeState, 0, 0, 0, 1, kStateKeys},
    {1, 40, 12, 40, "", "  Privateers:  ", 55, "cmrd_race", 5, 80, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 41, 13, 40, "", "  Cyborg:      ", 55, "cmrd_race", 6, 82, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 42, 14, 40, "", "  Crystal:     ", 55, "cmrd_race", 7, 84, Format::ThreeState, 0, 0, 0, 2, kStateKeys},
    {1, 43, 15, 40, "", "  Empire:      ", 55, "cmrd_race", 8, 86, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 44, 16, 40, "", "  Robots:      ", 55, "cmrd_race", 9, 88, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 45, 17, 40, "", "  Rebels:      ", 55, "cmrd_race", 10, 90, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 46, 18, 40, "", "  Colonies:    ", 55, "cmrd_race", 11, 92, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 47, 21, 40, "Helionuclear fusion interupt device", "  hfid enable: ", 55, "hfid_enable", 0, 98, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 48, 22, 40, "", "  hfid cost:   ", 55, "hfid_cost", 0, 122, Format::Number, 4, 0, 9999, 8000, kNumberKeys},
    {1, 49, 23, 40, "", "  hfid save defense: ", 61, "hfid_save_defense", 0, 124, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {1, 50, 24, 40, "", "  Federation:  ", 55, "hfid_race", 1, 100, Format::ThreeState, 0, 0, 0, 2, kStateKeys},
    {1, 51, 25, 40, "", "  Lizards:     ", 55, "hfid_race", 2, 102, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 52, 26, 40, "", "  Birdmen:     ", 55, "hfid_race", 3, 104, Format::ThreeState, 0, 0, 0, 1, kStateKeys},
    {1, 53, 27, 40, "", "  Fascists:    ", 55, "hfid_race", 4, 106, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 54, 28, 40, "", "  Privateers:  ", 55, "hfid_race", 5, 108, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 55, 29, 40, "", "  Cyborg:      ", 55, "hfid_race", 6, 110, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 56, 30, 40, "", "  Crystal:     ", 55, "hfid_race", 7, 112, Format::ThreeState, 0, 0, 0, 1, kStateKeys},
    {1, 57, 31, 40, "", "  Empire:      ", 55, "hfid_race", 8, 114, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 58, 32, 40, "", "  Robots:      ", 55, "hfid_race", 9, 116, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 59, 33, 40, "", "  Rebels:      ", 55, "hfid_race", 10, 118, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 60, 34, 40, "", "  Colonies:    ", 55, "hfid_race", 11, 120, Format::ThreeState, 0, 0, 0, 0, kStateKeys},
    {1, 61, 37, 40, "Deathstar beam weapon:   ", "  beam enable: ", 55, "beam_enable", 0, 126, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 62, 38, 40, "", "  fuel usage: ", 54, "beam_fuel_usage", 0, 128, Format::Number, 4, 0, 1500, 400, kNumberKeys},
    {1, 63, 40, 40, "", "Maintenance ships: ", 59, "maintenance_ships", 0, 130, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 64, 41, 40, "", "Self Destruction:  ", 59, "self_destruction", 0, 132, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {1, 65, 43, 40, "", "Tholian free torps:", 59, "tholian_free_torps", 0, 134, Format::Number, 3, 0, 50, 2, kNoEntryKeys},
    {2, 1, 5, 5, "Additional AFM settings", "  fighter fuel usage: ", 27, "fighter_fuel_usage", 0, 136, Format::Number, 3, 0, 50, 10, kNumberKeys},
    {2, 2, 6, 5, "", "  rob-ships FAx immune: ", 29, "robships_fax_immune", 0, 138, Format::Flag, 0, 0, 0, 0, kFlagKeys},
    {2, 3, 9, 5, "Build torps in space (costs)", "  Federation: ", 19, "space_torp_cost", 1, 140, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 4, 10, 5, "", "  Lizard:     ", 19, "space_torp_cost", 2, 142, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 5, 11, 5, "", "  Birdmen:    ", 19, "space_torp_cost", 3, 144, Format::Number, 3, 0, 200, 5, kNumberKeys},
    {2, 6, 12, 5, "", "  Fascists:   ", 19, "space_torp_cost", 4, 146, Format::Number, 3, 0, 200, 5, kNumberKeys},
    {2, 7, 13, 5, "", "  Privateer:  ", 19, "space_torp_cost", 5, 148, Format::Number, 3, 0, 200, 5, kNumberKeys},
    {2, 8, 14, 5, "", "  Borg:       ", 19, "space_torp_cost", 6, 150, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 9, 15, 5, "", "  Tholian:    ", 19, "space_torp_cost", 7, 152, Format::Number, 3, 0, 200, 5, kNumberKeys},
    {2, 10, 16, 5, "", "  Empire:     ", 19, "space_torp_cost", 8, 154, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 11, 17, 5, "", "  Robots:     ", 19, "space_torp_cost", 9, 156, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 12, 18, 5, "", "  Rebels:     ", 19, "space_torp_cost", 10, 158, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 13, 19, 5, "", "  Colonies:   ", 19, "space_torp_cost", 11, 160, Format::Number, 3, 0, 200, 0, kNumberKeys},
    {2, 14, 22, 5, "Cruise Missiles", "  longrange torps: ", 24, "longrange_torps", 0, 162, Format::Flag, 0, 0, 0, 1, kFlagKeys},
    {2, 15, 23, 5, "", "  missile range:   ", 24, "missile_range", 0, 164, Format::Number, 3, 0, 500, 150, kNumberKeys},
    {2, 16, 24, 5, "", "  hit ratio:       ", 24, "missile_hit_ratio", 0, 166, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {2, 17, 25, 5, "", "  range influence: ", 24, "missile_range_influence", 0, 168, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {2, 18, 26, 5, "", "  tech influence:  ", 24, "missile_tech_influence", 0, 170, Format::Number, 3, 0, 500, 100, kNumberKeys},
    {2, 19, 27, 5, "", "  missile damage:  ", 24, "missile_damage", 0, 172, Format::Number, 3, 0, 500, 100, kNumberKeys},
}};
// clang-format on

// The row of a page's line, or nullptr.
constexpr const ExpectedLine* expectedLine(int page, int line) {
  // Looped over by reference because the address of the element is returned; with a copy the
  // pointer would dangle.
  for (const ExpectedLine& each : kExpectedLines) {
    if (each.page == page && each.line == line) return &each;
  }
  return nullptr;
}

}  // namespace varnidex::support
