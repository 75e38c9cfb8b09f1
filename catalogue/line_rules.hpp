// The rules of each setting line: its limits and what the editing keys do on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "catalogue/setting_catalogue.hpp"

namespace varnidex {

// The lowest and highest value a line may hold once a value is committed.
struct Limits {
  std::int16_t lower;
  std::int16_t upper;
};

// How '+' and '-' change a line's value.
enum class StepKind : std::uint8_t {
  Toggle,      // 0 becomes 1, anything else 0
  ByOne,       // +1 / -1 within the limits; on a three-state line the next / previous state
  ByHundredth  // the real value +0.01 / -0.01
};

// A run of Number lines that share their limits, with the two exceptions to the
// usual keys of a number: Enter stepping it and digit entry being refused.
struct NumberRun {
  std::int16_t page;
  std::int16_t first;
  std::int16_t last;
  Limits limits;
  bool enterSteps = false;
  bool digitEntry = true;
};

// Everything the editor needs to know about one line.
struct LineRule {
  const SettingLine* line;
  std::optional<Limits> limits;
  StepKind step;
  bool enterSteps;  // Enter and Space do what '+' does
  bool digitEntry;  // the digits and Backspace start digit entry
};

// The limits of every Number line; all other lines have none.
inline constexpr std::array kNumberRuns{
    NumberRun{1, 2, 6, {0, 9999}},                // stargate costs
    NumberRun{1, 7, 7, {0, 4000}},                // stargate maximum range
    NumberRun{1, 8, 8, {1, 4000}},                // stargate base range
    NumberRun{1, 10, 10, {0, 500}},               // stargate armor
    NumberRun{1, 16, 16, {0, 500}, true},         // fighter range
    NumberRun{1, 17, 27, {50, 200}},              // fighter skills
    NumberRun{1, 28, 28, {0, 50}},                // ramscoop efficiency
    NumberRun{1, 30, 30, {0, 500}},               // sunscoop efficiency
    NumberRun{1, 31, 31, {0, 100}},               // nova chance
    NumberRun{1, 32, 32, {1, 50}},                // nova delay
    NumberRun{1, 34, 34, {0, 9999}},              // cmrd cost
    NumberRun{1, 35, 35, {0, 500}},               // cmrd save defense
    NumberRun{1, 48, 48, {0, 9999}},              // hfid cost
    NumberRun{1, 49, 49, {0, 500}},               // hfid save defense
    NumberRun{1, 62, 62, {0, 1500}},              // beam fuel usage
    NumberRun{1, 65, 65, {0, 50}, false, false},  // tholian free torps
    NumberRun{2, 1, 1, {0, 50}},                  // fighter fuel usage
    NumberRun{2, 3, 13, {0, 200}},                // space torpedo costs
    NumberRun{2, 15, 19, {0, 500}},               // cruise missiles
};

constexpr const NumberRun* findNumberRun(int page, int line) {
  for (const NumberRun& run : kNumberRuns) {
    if (run.page == page && line >= run.first && line <= run.last) return &run;
  }
  return nullptr;
}

namespace detail {
// Every Number line has exactly one run and every run covers only Number lines.
constexpr bool numberRunsMatchCatalogue() {
  for (const SettingLine& line : kSettingLines) {
    int runs = 0;
    for (const NumberRun& run : kNumberRuns) {
      if (run.page == line.page && line.line >= run.first && line.line <= run.last) ++runs;
    }
    if (runs != (line.format == ValueFormat::Number ? 1 : 0)) return false;
  }
  return true;
}
static_assert(numberRunsMatchCatalogue(), "every number line has limits, and only those");
}  // namespace detail

// The rule of a line of the catalogue.
LineRule lineRule(const SettingLine& line);
// The rule of a page's line, or nullopt outside the catalogue.
std::optional<LineRule> lineRule(int page, int line);
// The limits of a setting, found through the line that shows it.
std::optional<Limits> settingLimits(Field field, Race race);

}  // namespace varnidex
