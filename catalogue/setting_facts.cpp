/*
 * Turns catalogue entries into facts about a setting: its name, label, group, allowed values,
 * default and place in the file. Names, defaults and offsets come from fieldInfo, limits from
 * lineRule and value words from Config. Texts cut from labels and headings are views into the
 * catalogue's literals, so they stay valid after the call.
 */
#include "catalogue/setting_facts.hpp"

#include <cmath>
#include <cstdio>

namespace varnidex {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  text = text.substr(0, text.find_last_not_of(' ') + 1);
  if (text.ends_with(':')) text.remove_suffix(1);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Per-race data starts at element 0 for race 1, whereas kRaceNames is indexed by the race itself.
// A setting without races uses element 0.
std::size_t raceIndex(Race race) {
  return race == NoRace ? 0 : static_cast<std::size_t>(race - 1);
}

std::string fixedTwo(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

}  // namespace

std::string settingName(const SettingLine& line) {
  std::string name(fieldInfo(line.field).name);
  if (line.race != NoRace)
    name += "." + asciiLowerCase(kRaceNames[static_cast<std::size_t>(line.race)]);
  return name;
}

std::string_view screenLabel(const SettingLine& line) {
  return trimmed(line.label);
}

std::string_view groupHeading(const SettingLine& line) {
  // A group is a run of lines on consecutive rows under its heading.
  auto index = static_cast<std::size_t>(&line - kSettingLines.data());
  for (;;) {
    const SettingLine& entry = kSettingLines[index];
    if (entry.heading != nullptr) return trimmed(entry.heading);
    if (index == 0) return {};
    const SettingLine& above = kSettingLines[index - 1];
    if (above.page != entry.page || above.column != entry.column || above.row != entry.row - 1) {
      return {};
    }
    --index;
  }
}

std::vector<std::string> valueWords(ValueFormat format) {
  std::vector<std::string> words;
  const std::int16_t count = format == ValueFormat::Flag ? 2 : 3;
  for (std::int16_t v = 0; v < count; ++v) {
    const char* text = format == ValueFormat::Flag ? Config::flag_text(v) : Config::state_text(v);
    words.emplace_back(trimmed(text));
  }
  return words;
}

std::string wordList(const std::vector<std::string>& words) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Three words give "a, b or c", two give "a or b".
    if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
    list += words[i];
  }
  return list;
}

std::string asciiLowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view formatName(ValueFormat format) {
  switch (format) {
    case ValueFormat::Flag:
      return "flag";
    case ValueFormat::Number:
      return "number";
    case ValueFormat::Real:
      return "real";
    case ValueFormat::ThreeState:
      return "state";
  }
  return "";
}

double defaultValue(const SettingLine& line) {
  return fieldInfo(line.field).defaults[raceIndex(line.race)];
}

// Elements are two bytes each, so race 3 lies 4 bytes after the field's start.
std::size_t fileOffset(const SettingLine& line) {
  return fieldInfo(line.field).offset + 2 * raceIndex(line.race);
}

std::size_t fileSize(const SettingLine& line) {
  return line.format == ValueFormat::Real ? 8 : 2;
}

std::string allowedText(const SettingLine& line) {
  if (line.format == ValueFormat::Real) {
    return fixedTwo(kRealLowest) + " to " + fixedTwo(kRealHighest);
  }
  if (line.format == ValueFormat::Number) {
    // Both dereferences rely on the line being in the catalogue, where every Number line has
    // limits.
    const Limits limits = *lineRule(line.page, line.line)->limits;
    return std::to_string(limits.lower) + " to " + std::to_string(limits.upper);
  }
  return wordList(valueWords(line.format));
}

std::string defaultText(const SettingLine& line) {
  const double value = defaultValue(line);
  switch (line.format) {
    case ValueFormat::Real:
      return fixedTwo(value);
    case ValueFormat::Number:
      return std::to_string(static_cast<int>(value));
    case ValueFormat::Flag:
      return valueWords(line.format)[value != 0 ? 1 : 0];
    case ValueFormat::ThreeState:
      break;
  }
  // The default itself is the index here, so it must be 0, 1 or 2.
  return valueWords(line.format)[static_cast<std::size_t>(value)];
}

// Removes the rounding error that repeated steps of 0.01 build up: 0.30000000000000004 becomes
// 0.3. A value with real further digits, such as 0.125, comes back unchanged, as do infinity and
// NaN, which fail the comparison.
double snappedToHundredth(double value) {
  const double hundredths = value * 100;
  const double nearest = std::round(hundredths);
  // Far below a hundredth, far above what 300 steps of 0.01 can gather.
  constexpr double kNoise = 1e-7;
  if (std::fabs(hundredths - nearest) < kNoise) return nearest / 100;
  return value;
}

}  // namespace varnidex
