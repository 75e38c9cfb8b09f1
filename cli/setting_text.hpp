// The settings as text: their names, their values as words and numbers, and
// the reading of a value typed by a user, checked against the editor's limits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/setting_catalogue.hpp"
#include "config/config.hpp"

namespace varnidex::cli {

// One setting as the command names it: a line of the editor's catalogue.
struct Setting {
  const SettingLine* line;
  std::string name;  // the field's name, with ".race" in lower case for a per-race element
};

// Every setting in screen order: page 1, then page 2.
const std::vector<Setting>& allSettings();
// Every name the commands take for a setting, each with the setting it names.
// findSetting looks names up here and the shell completion offers them, so
// that a name taken is a name completed.
struct SettingName {
  std::string name;
  const Setting* setting;
};
const std::vector<SettingName>& settingNames();
// The setting of a name, or nullptr.
const Setting* findSetting(std::string_view name);
// Why a name names no setting, in one line.
std::string unknownNameText(std::string_view name);

// A value as the command writes it, and what is wrong with it when the editor
// would never have written it (empty otherwise).
struct ValueText {
  std::string text;
  std::string problem;
};
ValueText valueText(const Config& config, const Setting& setting);

// The words a setting's value is written in ("no", "yes", and "never" for a
// per-race device state); none for a number.
std::vector<std::string> valueWords(const Setting& setting);

// The values a setting takes, for messages: "50..200", "yes or no", ...
std::string limitsText(const Setting& setting);

// Checked takes only what the editor could store; Raw also takes any number
// that fits the setting's word or double, as a file may hold it.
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

}  // namespace varnidex::cli
