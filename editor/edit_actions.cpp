#include "editor/edit_actions.hpp"

#include <limits>
#include <optional>

#include "catalogue/line_rules.hpp"
#include "catalogue/setting_facts.hpp"
#include "config/config.hpp"
#include "editor/key_map.hpp"
#include "editor/line_values.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "terminal/text_screen.hpp"

namespace varnidex {

namespace {

// Integer arithmetic of the actions wraps like the 16-bit words of the record.
std::int16_t wrap16(int value) {
  return static_cast<std::int16_t>(value);
}

// A step past either end of the word would wrap to the far side of the line's
// limits; a line with limits takes the limit on the side the step went instead.
std::int16_t steppedValue(int sum, const std::optional<Limits>& limits) {
  if (limits && sum > std::numeric_limits<std::int16_t>::max()) return limits->upper;
  if (limits && sum < std::numeric_limits<std::int16_t>::min()) return limits->lower;
  return wrap16(sum);
}

void step(int direction) {
  const auto rule = lineRule(currentPage, currentLine);
  if (!rule) return;
  switch (rule->step) {
    case StepKind::Toggle:
      storeLineValue(lineValue() == 0 ? 1 : 0, true);
      break;
    case StepKind::ByOne:
      storeLineValue(steppedValue(lineValue() + direction, rule->limits), true);
      break;
    case StepKind::ByHundredth:
      // A sum of hundredths drifts off them in binary (1.2 + 20 * 0.01 is
      // 1.4000000000000001): kept on the hundredth the screen shows, so that
      // the file holds 1.4. A value that was never a hundredth keeps its digits.
      config.setReal(rule->line->field,
                     snappedToHundredth(config.real(rule->line->field) +
                                        (direction > 0 ? kRealStep : -kRealStep)));
      break;
  }
  drawLine();
}

// The keys that start digit entry go on with it; Backspace is the one that is no digit.
bool isEntryKey(std::uint8_t key) {
  return actionOf(key) == KeyAction::TypeNumber;
}
bool isDigit(std::uint8_t key) {
  return key >= '0' && key <= '9';
}

}  // namespace

void stepUp() {
  step(+1);
}

void stepDown() {
  step(-1);
}

void toggleLine() {
  const auto rule = lineRule(currentPage, currentLine);
  if (rule && rule->enterSteps) stepUp();
}

void typeNumber(std::uint8_t key) {
  const auto rule = lineRule(currentPage, currentLine);
  if (!rule || !rule->digitEntry) return;
  // Entry builds on the value already on the line.
  const std::int16_t old = lineValue();
  std::int16_t number = old;
  while (isEntryKey(key)) {
    number = isDigit(key) ? wrap16(number * 10 + (key - '0')) : wrap16(number / 10);
    storeLineValue(number, false);
    drawLine();
    key = Console::readEntryKey();
  }
  // The key that quits the editor cancels the entry instead. A key that came
  // right behind an Esc reads as that Esc here, then reaches the key loop.
  if (actionOf(key) == KeyAction::Quit) number = old;
  storeLineValue(number, true);
  drawLine();
}

}  // namespace varnidex
