#include "catalogue/line_rules.hpp"

namespace varnidex {

std::optional<LineRule> lineRule(int page, int line) {
  const SettingLine* entry = findLine(page, line);
  if (entry == nullptr) return std::nullopt;
  switch (entry->format) {
    case ValueFormat::Flag:
      return LineRule{entry, std::nullopt, StepKind::Toggle, true, false};
    case ValueFormat::ThreeState:
      return LineRule{entry, std::nullopt, StepKind::ByOne, true, false};
    case ValueFormat::Real:
      return LineRule{entry, std::nullopt, StepKind::ByHundredth, false, false};
    case ValueFormat::Number:
      break;
  }
  const NumberRun* run = findNumberRun(page, line);
  return LineRule{entry, run->limits, StepKind::ByOne, run->enterSteps, run->digitEntry};
}

std::optional<Limits> settingLimits(Field field, Race race) {
  for (const SettingLine& entry : kSettingLines) {
    if (entry.field == field && entry.race == race) return lineRule(entry.page, entry.line)->limits;
  }
  return std::nullopt;
}

}  // namespace varnidex
