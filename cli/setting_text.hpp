// The settings as text: their names, their values as words and numbers, and
// the reading of a value typed by a user, checked against the editor's limits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/setting_catalogue.hpp"
#include "cli/setting_names.hpp"
#include "config/config.hpp"

namespace varnidex::cli {

// A value as the command writes it, and what is wrong with it when the editor
// would never have written it (empty otherwise).
struct ValueText {
  std::string text;
  std::string problem;
};
ValueText valueText(const Config& config, const Setting& setting);

// The values a setting takes, for messages: "50..200", "yes or no", ...
std::string limitsText(const Setting& setting);

// Checked takes only what the editor could store; Raw also takes any number
// that fits the setting's word or double, as a file may hold it. Words are
// read in any letter case, and a number may start with +.
enum class Strictness : std::uint8_t { Checked, Raw };

// A value read for a setting, ready to store.
struct Assignment {
  const Setting* setting = nullptr;
  Strictness strictness = Strictness::Checked;
  std::int16_t word = 0;
  double real = 0;
};

struct ParsedValue {
  Assignment assignment;
  std::string error;  // "NAME = VALUE: why", empty when the value was taken
};
ParsedValue parseValue(const Setting& setting, std::string_view text, Strictness strictness);

void apply(Config& config, const Assignment& assignment);

std::string_view trim(std::string_view text);
// The shortest text that reads back as the same double; a NaN as 0x and its 64 bits.
std::string realText(double value);

}  // namespace varnidex::cli
