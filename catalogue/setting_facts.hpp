// What each setting line allows, its default, its name for scripts and where
// it lies in the file: the facts that F1 and varnidex-cli describe show, all
// derived from the field table, the catalogue and the line rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/line_rules.hpp"
#include "catalogue/setting_catalogue.hpp"

namespace varnidex {

// The name varnidex-cli gives the line's setting: the field's name, and for a
// per-race setting a dot and the race in lower case (fighter_skill.lizards).
std::string settingName(const SettingLine& line);
// The label as the screen shows it, without its blanks and closing colon.
std::string_view screenLabel(const SettingLine& line);
// The heading of the group the line stands in, the same way ("Fighter
// skills", "Nova"): the heading over the run of rows without a gap that holds
// the line; empty for a line in no such group.
std::string_view groupHeading(const SettingLine& line);

// The words of a flag (0, 1) or of a three-state setting (0, 1, 2), as the
// record spells them: "no", "yes", "never".
std::vector<std::string> valueWords(ValueFormat format);
// Words as a list: "no or yes", "no, yes or never".
std::string wordList(const std::vector<std::string>& words);
// The text with A-Z as a-z; names are compared so.
std::string asciiLowerCase(std::string_view text);

// The kind of value in one word: "flag", "number", "real", "state".
std::string_view formatName(ValueFormat format);

// The default of the line's setting: a word, or the number of the field table.
double defaultValue(const SettingLine& line);
// The byte offset of the line's setting in the file, and its size in bytes.
std::size_t fileOffset(const SettingLine& line);
std::size_t fileSize(const SettingLine& line);

// In the editor's words: what the line allows ("0 to 100", "no or yes",
// "1.00 to 3.00") and its default ("5", "yes", "1.20").
std::string allowedText(const SettingLine& line);
std::string defaultText(const SettingLine& line);

// The real setting's step and how its sums are kept: a step's result that lies
// within floating-point noise of a hundredth is that hundredth.
inline constexpr double kRealStep = 0.01;
double snappedToHundredth(double value);

}  // namespace varnidex
