// The names varnidex-cli accepts for the settings: this is the one list of
// them. Each setting has its canonical name (the field, and for a per-race
// setting ".race" in lower case), and a per-race setting also answers to
// every label the screen gives its race (fighter_skill.borg is
// fighter_skill.cyborg). Names are matched without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/setting_catalogue.hpp"

namespace varnidex::cli {

// One setting as the command names it: a line of the editor's catalogue.
struct Setting {
  const SettingLine* line;
  std::string name;  // canonical
};

// Every setting in screen order: page 1, then page 2.
const std::vector<Setting>& allSettings();

// A name the command accepts and the setting it stands for.
struct AcceptedName {
  std::string name;  // in lower case
  const Setting* setting;
  bool canonical;
};
// Every accepted name: each setting's canonical name, in screen order, then the aliases.
const std::vector<AcceptedName>& acceptedNames();
// The other names of a setting, beside its canonical one.
std::vector<std::string> aliasesOf(const Setting& setting);

// The setting of a name in any letter case, or nullptr.
const Setting* findSetting(std::string_view name);
// Why a name names no setting, in one line, with the closest names there are.
std::string unknownNameText(std::string_view name);

}  // namespace varnidex::cli
