/*
 * Derives a line's editing rule from its format, taking a Number line's limits and key exceptions
 * from its run in kNumberRuns. Lookups by page or by setting first find the catalogue entry, then
 * use that same derivation.
 */
#include "catalogue/line_rules.hpp"

namespace varnidex {

LineRule lineRule(const SettingLine& line) {
  switch (line.format) {
    case ValueFormat::Flag:
      return LineRule{&line, std::nullopt, StepKind::Toggle, true, false};
    case ValueFormat::ThreeState:
      return LineRule{&line, std::nullopt, StepKind::ByOne, true, false};
    case ValueFormat::Real:
      return LineRule{&line, std::nullopt, StepKind::ByHundredth, false, false};
    case ValueFormat::Number:
      break;
  }
  // Only Number lines get here, and the header's static_assert gives each one in the catalogue a
  // run.
  const NumberRun* run = findNumberRun(line.page, line.line);
  return LineRule{&line, run->limits, StepKind::ByOne, run->enterSteps, run->digitEntry};
}

std::optional<LineRule> lineRule(int page, int line) {
  const SettingLine* entry = findLine(page, line);
  if (entry == nullptr) return std::nullopt;
  return lineRule(*entry);
}

std::optional<Limits> settingLimits(Field field, Race race) {
  for (const SettingLine& entry : kSettingLines) {
    if (entry.field == field && entry.race == race) return lineRule(entry).limits;
  }
  return std::nullopt;
}

}  // namespace varnidex
