// The catalogue of the editor's 84 setting lines: where each stands, what it
// says, which setting it shows and how it writes the value.
#pragma once

#include <array>
#include <cstdint>

#include "config/config.hpp"

namespace varnidex {

// How a line writes its value.
enum class ValueFormat : std::uint8_t { Flag, Number, Real, ThreeState };

// One line of the editor's screen: where it stands, what it says, which setting it shows.
struct SettingLine {
  // Counts from 1 and never decreases down the table, because findLine skips all of page 1 to
  // reach an entry of page 2.
  std::int16_t page;
  std::int16_t line;
  std::int16_t row;     // of the label; a heading stands on the row above
  std::int16_t column;  // of the label and the heading
  const char* heading;  // nullptr where the line starts no group
  // Holds the screen text with its indent, colon and padding. screenLabel strips these for use
  // elsewhere, so "  cost MC:         " becomes "cost MC".
  const char* label;
  // Not unique by itself: fighter_skill, cmrd_race, hfid_race and space_torp_cost each appear on
  // eleven lines, one per race. Field and race together name one line, which is why settingLimits
  // can stop at its first match.
  Field field;
  // Selects the element of a per-race setting, both among its defaults and in its file offset. Go
  // by this member and not by the label, since the wording differs between pages: Cyborg is
  // labelled "Cyborg" on page 1 but "Borg" on page 2.
  Race race;  // NoRace for a setting that is not per race
  // Decides which keys work on the line, which words or range describe it and how many bytes it
  // takes in the file. Turning a line into a Number, or a Number into something else, also needs a
  // change in kNumberRuns, or the static_assert in line_rules.hpp stops the build.
  ValueFormat format;
  // Is 0 for Flag and ThreeState. For a Number it has room for the digits of the upper limit, such
  // as 4 for 9999 or 2 for 50. No static_assert compares the two, so raising a limit past its
  // width has to be matched here by hand.
  int width;  // the value's field width for Number and Real
};

// A third page takes more than a new count here: findLine's index and the sum asserted below both
// name the pages one by one.
inline constexpr std::int16_t kPageCount = 2;
// Lines of each page; index 0 is unused.
inline constexpr std::array<std::int16_t, kPageCount + 1> linesOnPage{0, 65, 19};
// Has to change together with linesOnPage and the table whenever a line is added or removed; the
// assertions below fail if one of them is left behind.
inline constexpr int kLineCount = 84;

// The catalogue: page 1 lines 1..65, then page 2 lines 1..19.
// clang-format off
inline constexpr std::array<SettingLine, kLineCount> kSettingLines{{
    {1, 1, 4, 5, nullptr, "Stargates enabled: ", Field::stargates_enabled, NoRace, ValueFormat::Flag, 0},
    {1, 2, 5, 5, nullptr, "  cost tritanium:  ", Field::stargate_cost_tritanium, NoRace, ValueFormat::Number, 4},
    {1, 3, 6, 5, nullptr, "  cost duranium:   ", Field::stargate_cost_duranium, NoRace, ValueFormat::Number, 4},
    {1, 4, 7, 5, nullptr, "  cost molybdenum: ", Field::stargate_cost_molybdenum, NoRace, ValueFormat::Number, 4},
    {1, 5, 8, 5, nullptr, "  cost supplies:   ", Field::stargate_cost_supplies, NoRace, ValueFormat::Number, 4},
    {1, 6, 9, 5, nullptr, "  cost MC:         ", Field::stargate_cost_mc, NoRace, ValueFormat::Number, 4},
    {1, 7, 10, 5, nullptr, "  maximum range:   ", Field::stargate_max_range, NoRace, ValueFormat::Number, 4},
    {1, 8, 11, 5, nullptr, "  base range:      ", Field::stargate_base_range, NoRace, ValueFormat::Number, 4},
    {1, 9, 12, 5, nullptr, "  prop. factor:    ", Field::stargate_prop_factor, NoRace, ValueFormat::Real, 4},
    {1, 10, 13, 5, nullptr, "  stargate armor:  ", Field::stargate_armor, NoRace, ValueFormat::Number, 3},
    {1, 11, 16, 5, "Advanced fighter missions", "  fighter attack:   ", Field::fighter_attack, NoRace, ValueFormat::Flag, 0},
    {1, 12, 17, 5, nullptr, "  fighter bomb:     ", Field::fighter_bomb, NoRace, ValueFormat::Flag, 0},
    {1, 13, 18, 5, nullptr, "  fighter patrol:   ", Field::fighter_patrol, NoRace, ValueFormat::Flag, 0},
    {1, 14, 19, 5, nullptr, "  fighter transfer: ", Field::fighter_transfer, NoRace, ValueFormat::Flag, 0},
    {1, 15, 20, 5, nullptr, "  fighter gather:   ", Field::fighter_gather, NoRace, ValueFormat::Flag, 0},
    {1, 16, 21, 5, nullptr, "  fighter range:    ", Field::fighter_range, NoRace, ValueFormat::Number, 3},
    {1, 17, 24, 5, "Fighter skills: ", "  Federation:  ", Field::fighter_skill, Federation, ValueFormat::Number, 3},
    {1, 18, 25, 5, nullptr, "  Lizards:     ", Field::fighter_skill, Lizards, ValueFormat::Number, 3},
    {1, 19, 26, 5, nullptr, "  Birdmen:     ", Field::fighter_skill, Birdmen, ValueFormat::Number, 3},
    {1, 20, 27, 5, nullptr, "  Fascists:    ", Field::fighter_skill, Fascists, ValueFormat::Number, 3},
    {1, 21, 28, 5, nullptr, "  Privateers:  ", Field::fighter_skill, Privateers, ValueFormat::Number, 3},
    {1, 22, 29, 5, nullptr, "  Cyborg:      ", Field::fighter_skill, Cyborg, ValueFormat::Number, 3},
    {1, 23, 30, 5, nullptr, "  Crystal:     ", Field::fighter_skill, Crystal, ValueFormat::Number, 3},
    {1, 24, 31, 5, nullptr, "  Empire:      ", Field::fighter_skill, Empire, ValueFormat::Number, 3},
    {1, 25, 32, 5, nullptr, "  Robots:      ", Field::fighter_skill, Robots, ValueFormat::Number, 3},
    {1, 26, 33, 5, nullptr, "  Rebels:      ", Field::fighter_skill, Rebels, ValueFormat::Number, 3},
    {1, 27, 34, 5, nullptr, "  Colonies:    ", Field::fighter_skill, Colonies, ValueFormat::Number, 3},
    {1, 28, 37, 5, "Ramscoops", "  ramscoop efficiency: ", Field::ramscoop_efficiency, NoRace, ValueFormat::Number, 2},
    {1, 29, 38, 5, nullptr, "  sunscoop enable:     ", Field::sunscoop_enable, NoRace, ValueFormat::Flag, 0},
    {1, 30, 39, 5, nullptr, "  sunscoop efficiency: ", Field::sunscoop_efficiency, NoRace, ValueFormat::Number, 3},
    {1, 31, 42, 5, "Nova", "  nova chance: ", Field::nova_chance, NoRace, ValueFormat::Number, 3},
    {1, 32, 43, 5, nullptr, "  nova delay:  ", Field::nova_delay, NoRace, ValueFormat::Number, 2},
    {1, 33, 5, 40, "Core mineral reformation device", "  cmrd enable: ", Field::cmrd_enable, NoRace, ValueFormat::Flag, 0},
    {1, 34, 6, 40, nullptr, "  cmrd cost:   ", Field::cmrd_cost, NoRace, ValueFormat::Number, 4},
    {1, 35, 7, 40, nullptr, "  cmrd save defense: ", Field::cmrd_save_defense, NoRace, ValueFormat::Number, 3},
    {1, 36, 8, 40, nullptr, "  Federation:  ", Field::cmrd_race, Federation, ValueFormat::ThreeState, 0},
    {1, 37, 9, 40, nullptr, "  Lizards:     ", Field::cmrd_race, Lizards, ValueFormat::ThreeState, 0},
    {1, 38, 10, 40, nullptr, "  Birdmen:     ", Field::cmrd_race, Birdmen, ValueFormat::ThreeState, 0},
    {1, 39, 11, 40, nullptr, "  Fascists:    ", Field::cmrd_race, Fascists, ValueFormat::ThreeState, 0},
    {1, 40, 12, 40, nullptr, "  Privateers:  ", Field::cmrd_race, Privateers, ValueFormat::ThreeState, 0},
    {1, 41, 13, 40, nullptr, "  Cyborg:      ", Field::cmrd_race, Cyborg, ValueFormat::ThreeState, 0},
    {1, 42, 14, 40, nullptr, "  Crystal:     ", Field::cmrd_race, Crystal, ValueFormat::ThreeState, 0},
    {1, 43, 15, 40, nullptr, "  Empire:      ", Field::cmrd_race, Empire, ValueFormat::ThreeState, 0},
    {1, 44, 16, 40, nullptr, "  Robots:      ", Field::cmrd_race, Robots, ValueFormat::ThreeState, 0},
    {1, 45, 17, 40, nullptr, "  Rebels:      ", Field::cmrd_race, Rebels, ValueFormat::ThreeState, 0},
    {1, 46, 18, 40, nullptr, "  Colonies:    ", Field::cmrd_race, Colonies, ValueFormat::ThreeState, 0},
    {1, 47, 21, 40, "Helionuclear fusion interupt device", "  hfid enable: ", Field::hfid_enable, NoRace, ValueFormat::Flag, 0},
    {1, 48, 22, 40, nullptr, "  hfid cost:   ", Field::hfid_cost, NoRace, ValueFormat::Number, 4},
    {1, 49, 23, 40, nullptr, "  hfid save defense: ", Field::hfid_save_defense, NoRace, ValueFormat::Number, 3},
    {1, 50, 24, 40, nullptr, "  Federation:  ", Field::hfid_race, Federation, ValueFormat::ThreeState, 0},
    {1, 51, 25, 40, nullptr, "  Lizards:     ", Field::hfid_race, Lizards, ValueFormat::ThreeState, 0},
    {1, 52, 26, 40, nullptr, "  Birdmen:     ", Field::hfid_race, Birdmen, ValueFormat::ThreeState, 0},
    {1, 53, 27, 40, nullptr, "  Fascists:    ", Field::hfid_race, Fascists, ValueFormat::ThreeState, 0},
    {1, 54, 28, 40, nullptr, "  Privateers:  ", Field::hfid_race, Privateers, ValueFormat::ThreeState, 0},
    {1, 55, 29, 40, nullptr, "  Cyborg:      ", Field::hfid_race, Cyborg, ValueFormat::ThreeState, 0},
    {1, 56, 30, 40, nullptr, "  Crystal:     ", Field::hfid_race, Crystal, ValueFormat::ThreeState, 0},
    {1, 57, 31, 40, nullptr, "  Empire:      ", Field::hfid_race, Empire, ValueFormat::ThreeState, 0},
    {1, 58, 32, 40, nullptr, "  Robots:      ", Field::hfid_race, Robots, ValueFormat::ThreeState, 0},
    {1, 59, 33, 40, nullptr, "  Rebels:      ", Field::hfid_race, Rebels, ValueFormat::ThreeState, 0},
    {1, 60, 34, 40, nullptr, "  Colonies:    ", Field::hfid_race, Colonies, ValueFormat::ThreeState, 0},
    {1, 61, 37, 40, "Deathstar beam weapon:   ", "  beam enable: ", Field::beam_enable, NoRace, ValueFormat::Flag, 0},
    {1, 62, 38, 40, nullptr, "  fuel usage: ", Field::beam_fuel_usage, NoRace, ValueFormat::Number, 4},
    {1, 63, 40, 40, nullptr, "Maintenance ships: ", Field::maintenance_ships, NoRace, ValueFormat::Flag, 0},
    {1, 64, 41, 40, nullptr, "Self Destruction:  ", Field::self_destruction, NoRace, ValueFormat::Flag, 0},
    {1, 65, 43, 40, nullptr, "Tholian free torps:", Field::tholian_free_torps, NoRace, ValueFormat::Number, 3},
    {2, 1, 5, 5, "Additional AFM settings", "  fighter fuel usage: ", Field::fighter_fuel_usage, NoRace, ValueFormat::Number, 3},
    {2, 2, 6, 5, nullptr, "  rob-ships FAx immune: ", Field::robships_fax_immune, NoRace, ValueFormat::Flag, 0},
    {2, 3, 9, 5, "Build torps in space (costs)", "  Federation: ", Field::space_torp_cost, Federation, ValueFormat::Number, 3},
    {2, 4, 10, 5, nullptr, "  Lizard:     ", Field::space_torp_cost, Lizards, ValueFormat::Number, 3},
    {2, 5, 11, 5, nullptr, "  Birdmen:    ", Field::space_torp_cost, Birdmen, ValueFormat::Number, 3},
    {2, 6, 12, 5, nullptr, "  Fascists:   ", Field::space_torp_cost, Fascists, ValueFormat::Number, 3},
    {2, 7, 13, 5, nullptr, "  Privateer:  ", Field::space_torp_cost, Privateers, ValueFormat::Number, 3},
    {2, 8, 14, 5, nullptr, "  Borg:       ", Field::space_torp_cost, Cyborg, ValueFormat::Number, 3},
    {2, 9, 15, 5, nullptr, "  Tholian:    ", Field::space_torp_cost, Crystal, ValueFormat::Number, 3},
    {2, 10, 16, 5, nullptr, "  Empire:     ", Field::space_torp_cost, Empire, ValueFormat::Number, 3},
    {2, 11, 17, 5, nullptr, "  Robots:     ", Field::space_torp_cost, Robots, ValueFormat::Number, 3},
    {2, 12, 18, 5, nullptr, "  Rebels:     ", Field::space_torp_cost, Rebels, ValueFormat::Number, 3},
    {2, 13, 19, 5, nullptr, "  Colonies:   ", Field::space_torp_cost, Colonies, ValueFormat::Number, 3},
    {2, 14, 22, 5, "Cruise Missiles", "  longrange torps: ", Field::longrange_torps, NoRace, ValueFormat::Flag, 0},
    {2, 15, 23, 5, nullptr, "  missile range:   ", Field::missile_range, NoRace, ValueFormat::Number, 3},
    {2, 16, 24, 5, nullptr, "  hit ratio:       ", Field::missile_hit_ratio, NoRace, ValueFormat::Number, 3},
    {2, 17, 25, 5, nullptr, "  range influence: ", Field::missile_range_influence, NoRace, ValueFormat::Number, 3},
    {2, 18, 26, 5, nullptr, "  tech influence:  ", Field::missile_tech_influence, NoRace, ValueFormat::Number, 3},
    {2, 19, 27, 5, nullptr, "  missile damage:  ", Field::missile_damage, NoRace, ValueFormat::Number, 3},
}};
// clang-format on

namespace detail {
constexpr bool catalogueMatchesPages() {
  int index = 0;
  for (std::int16_t page = 1; page <= kPageCount; ++page) {
    for (std::int16_t line = 1; line <= linesOnPage[static_cast<std::size_t>(page)];
         ++line, ++index) {
      // Page counts that add up to more than the table holds end here, before an element past its
      // end is read.
      if (index >= kLineCount) return false;
      const SettingLine& entry = kSettingLines[static_cast<std::size_t>(index)];
      // A forgotten row fails here too: the array then ends in a zero-initialised element, and its
      // page 0 matches no page.
      if (entry.page != page || entry.line != line) return false;
    }
  }
  // Page counts that add up to too little would leave the last entries unchecked and out of
  // findLine's reach.
  return index == kLineCount;
}
// Reports a wrong count separately from a wrong order: 65 + 19 = 84.
static_assert(linesOnPage[1] + linesOnPage[2] == kLineCount);
// Without this, a swapped or misnumbered row would still compile, and findLine would return the
// entry of another line.
static_assert(catalogueMatchesPages(), "the catalogue lists every line of both pages in order");
}  // namespace detail

// The catalogue entry of a page's line, or nullptr outside the catalogue.
const SettingLine* findLine(int page, int line);

}  // namespace varnidex
