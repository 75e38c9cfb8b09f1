#include "editor/line_values.hpp"

#include "catalogue/line_rules.hpp"
#include "config/config.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"

namespace varnidex {

// The real-valued line is stepped directly on its double, so it has no
// integer value here: it reads 0 and a store leaves it alone.
std::int16_t lineValue() {
  const auto rule = lineRule(currentPage, currentLine);
  if (!rule || rule->step == StepKind::ByHundredth) return 0;
  return config.value(rule->line->field, rule->line->race);
}

void storeLineValue(std::int16_t value, bool commit) {
  const auto rule = lineRule(currentPage, currentLine);
  if (!rule || rule->step == StepKind::ByHundredth) return;
  if (commit && rule->limits) {
    if (value > rule->limits->upper) value = rule->limits->upper;
    if (value < rule->limits->lower) value = rule->limits->lower;
  }
  config.setValue(rule->line->field, rule->line->race, value);
  drawLine();
}

}  // namespace varnidex
