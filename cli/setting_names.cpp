/*
 * Builds the list of names the settings answer to and looks names up in it. allSettings makes one
 * entry for each catalogue line, acceptedNames adds the race aliases and points back into those
 * entries, and lookups, aliases and suggestions all scan that list. Both lists are made at first
 * use and stay unchanged, so pointers to their elements hold.
 */
#include "cli/setting_names.hpp"

#include <algorithm>
#include <cstddef>

#include "catalogue/setting_facts.hpp"

namespace varnidex::cli {

namespace {

// Every label the screen gives each race, in lower case.
std::vector<std::vector<std::string>> raceLabels() {
  // The race's number is the index; the extra slot makes kRaceCount itself a valid one.
  std::vector<std::vector<std::string>> labels(kRaceCount + 1);
  for (const SettingLine& line : kSettingLines) {
    if (line.race == NoRace) continue;
    std::vector<std::string>& known = labels[static_cast<std::size_t>(line.race)];
    const std::string label = asciiLowerCase(screenLabel(line));
    if (std::find(known.begin(), known.end(), label) == known.end()) known.push_back(label);
  }
  return labels;
}

// How many single-character edits (insert, delete, replace, swap of two
// neighbours) turn one text into the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; row and
  // column 0 compare with an empty text.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
      // Two swapped neighbours cost one edit, not two replacements: brog is 1 away from borg.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

constexpr std::size_t kMostSuggestions = 3;

// The canonical names closest to name, nearest first; none that is far off.
std::vector<std::string> closestNames(std::string_view name) {
  const std::string lower = asciiLowerCase(name);
  // Three edits are allowed up to 23 characters, then one for every six: 30 characters allow 5.
  const std::size_t farthest = std::max<std::size_t>(3, lower.size() / 6);
  std::vector<std::pair<std::size_t, const Setting*>> near;
  for (const AcceptedName& accepted : acceptedNames()) {
    const std::size_t distance = editDistance(lower, accepted.name);
    if (distance > farthest) continue;
    // A setting is listed once, at the distance of its nearest name, so a near miss of an alias
    // suggests the canonical name.
    const auto same = std::find_if(near.begin(), near.end(),
                                   [&](const auto& n) { return n.second == accepted.setting; });
    if (same == near.end()) {
      near.emplace_back(distance, accepted.setting);
    } else {
      same->first = std::min(same->first, distance);
    }
  }
  // Stable, so that equally near settings keep the order in which they were found.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < near.size() && i < kMostSuggestions; ++i) {
    names.push_back(near[i].second->name);
  }
  return names;
}

}  // namespace

const std::vector<Setting>& allSettings() {
  static const std::vector<Setting> settings = [] {
    std::vector<Setting> list;
    for (const SettingLine& line : kSettingLines) list.push_back({&line, settingName(line)});
    return list;
  }();
  return settings;
}

const std::vector<AcceptedName>& acceptedNames() {
  static const std::vector<AcceptedName> names = [] {
    std::vector<AcceptedName> list;
    // Canonical names go in first: findSetting takes the first match, so they win over an alias
    // spelled the same.
    for (const Setting& setting : allSettings()) list.push_back({setting.name, &setting, true});
    const std::vector<std::vector<std::string>> labels = raceLabels();
    for (const Setting& setting : allSettings()) {
      if (setting.line->race == NoRace) continue;
      const std::string field(fieldInfo(setting.line->field).name);
      for (const std::string& label : labels[static_cast<std::size_t>(setting.line->race)]) {
        const std::string alias = field + "." + label;
        if (alias != setting.name) list.push_back({alias, &setting, false});
      }
    }
    return list;
  }();
  return names;
}

// Settings are compared by address, so pass an element of allSettings, not a copy.
std::vector<std::string> aliasesOf(const Setting& setting) {
  std::vector<std::string> aliases;
  for (const AcceptedName& accepted : acceptedNames()) {
    if (accepted.setting == &setting && !accepted.canonical) aliases.push_back(accepted.name);
  }
  return aliases;
}

const Setting* findSetting(std::string_view name) {
  const std::string lower = asciiLowerCase(name);
  for (const AcceptedName& accepted : acceptedNames()) {
    if (accepted.name == lower) return accepted.setting;
  }
  return nullptr;
}

std::string unknownNameText(std::string_view name) {
  const std::string lower = asciiLowerCase(name);
  for (const FieldInfo& field : kFields) {
    // A bare field such as fighter_skill gets an example instead of guesses. The result of
    // findSetting is used at once, so every per-race field needs an accepted name ending in
    // .federation.
    if (field.name == lower && isPerRace(field.kind)) {
      return std::string(name) + " is set per race: name one, as in " +
             findSetting(lower + ".federation")->name;
    }
  }
  std::string text = "no setting is named '" + std::string(name) + "'";
  const std::vector<std::string> closest = closestNames(name);
  for (std::size_t i = 0; i < closest.size(); ++i) {
    // Three names read 'a, b or c', two read 'a or b'.
    text += (i == 0 ? "; did you mean " : i + 1 == closest.size() ? " or " : ", ") + closest[i];
  }
  if (!closest.empty()) text += "?";
  return text + " ('varnidex-cli describe' lists every name)";
}

}  // namespace varnidex::cli
