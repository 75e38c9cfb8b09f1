/*
 * Converts settings between their stored values and the text that is shown and typed. valueText
 * reads a Config and names what is odd about a value; parseValue turns text into an Assignment or
 * an error without touching a Config; apply writes the Assignment. A caller can thus check many
 * values before changing one. The strictness travels inside the Assignment, so that apply writes
 * by the same rules the text was parsed by.
 */
#include "cli/setting_text.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "catalogue/line_rules.hpp"
#include "catalogue/setting_facts.hpp"

namespace varnidex::cli {

namespace {

constexpr std::string_view kBitsPrefix = "0x";

// One + in front of a number is the number.
std::string_view withoutPlus(std::string_view text) {
  // std::from_chars takes no plus sign, so +5 becomes 5 here, while +-5 and ++5 keep theirs and
  // are refused later.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

std::string numberText(long long value) {
  return std::to_string(value);
}

}  // namespace

// A NaN is written as its 64 bits, since the word nan would lose them. Any other value gets the
// shortest text that std::from_chars reads back as the same double.
std::string realText(double value) {
  std::array<char, 64> buffer{};
  if (std::isnan(value)) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), bits, 16).ptr;
    const std::string digits(buffer.data(), end);
    return std::string(kBitsPrefix) + std::string(16 - digits.size(), '0') + digits;
  }
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return std::string(buffer.data(), end);
}

namespace {

// Each word with its number: "0 no, 1 yes".
std::string numberedWords(const std::vector<std::string>& words) {
  // A word's position in the list is the number stored for it.
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(i) + " " + words[i];
  }
  return list;
}

Limits numberLimits(const Setting& setting) {
  // Reads the limits unconditionally, so call it only for a setting of format Number.
  return *lineRule(*setting.line).limits;
}

// A whole decimal integer; out of range of long long counts as out of every limit.
struct Integer {
  bool valid = false;
  // Set only together with valid; value then stays 0, so test huge before using value.
  bool huge = false;
  long long value = 0;
};
Integer parseInteger(std::string_view text) {
  Integer result;
  text = withoutPlus(text);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, result.value);
  // The number must fill the whole text: 12x is not valid.
  if (ptr != end || text.empty()) return result;
  if (ec == std::errc::result_out_of_range) {
    result.valid = result.huge = true;
  } else if (ec == std::errc{}) {
    result.valid = true;
  }
  return result;
}

bool fitsWord(const Integer& n) {
  return !n.huge && n.value >= std::numeric_limits<std::int16_t>::min() &&
         n.value <= std::numeric_limits<std::int16_t>::max();
}

// A NaN or an infinity is not a number a user sets; a file may hold one, so
// Raw takes them (as show writes them: 0x and the bits, inf, -inf).
std::optional<double> parseReal(std::string_view text, Strictness strictness) {
  text = withoutPlus(text);
  const char* end = text.data() + text.size();
  // A bare 0x falls through to the decimal parser, which stops at the x and so refuses it.
  if (strictness == Strictness::Raw && text.starts_with(kBitsPrefix) &&
      text.size() > kBitsPrefix.size()) {
    std::uint64_t bits = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + kBitsPrefix.size(), end, bits, 16);
    // More than 64 bits are out of range and refused too.
    if (ptr != end || ec != std::errc{}) return std::nullopt;
    return std::bit_cast<double>(bits);
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ptr != end || text.empty() || ec != std::errc{}) return std::nullopt;
  // std::from_chars accepts inf and nan as words, so Checked has to turn them away here.
  if (strictness == Strictness::Checked && !std::isfinite(value)) return std::nullopt;
  return value;
}

bool realInLimits(double value) {
  // Both comparisons are false for a NaN, so it counts as outside.
  return value >= kRealLowest && value <= kRealHighest;
}

}  // namespace

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks gives an empty view.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string limitsText(const Setting& setting) {
  switch (setting.line->format) {
    case ValueFormat::Flag:
    case ValueFormat::ThreeState:
      return wordList(valueWords(setting.line->format));
    case ValueFormat::Real:
      return realText(kRealLowest) + ".." + realText(kRealHighest);
    case ValueFormat::Number:
      break;
  }
  const Limits limits = numberLimits(setting);
  return numberText(limits.lower) + ".." + numberText(limits.upper);
}

ValueText valueText(const Config& config, const Setting& setting) {
  const SettingLine& line = *setting.line;
  if (line.format == ValueFormat::Real) {
    const double value = config.real(line.field);
    // Tested before the limits, which a NaN would fail as well, so that it gets its own message.
    if (std::isnan(value)) return {realText(value), "not a number: the bits of the double"};
    if (!realInLimits(value)) return {realText(value), "outside its limits " + limitsText(setting)};
    return {realText(value), {}};
  }
  const std::int16_t value = config.value(line.field, line.race);
  if (line.format == ValueFormat::Number) {
    const Limits limits = numberLimits(setting);
    if (value < limits.lower || value > limits.upper) {
      return {numberText(value), "outside its limits " + limitsText(setting)};
    }
    return {numberText(value), {}};
  }
  const std::vector<std::string> words = valueWords(line.format);
  // A flag holding 7 has no word, so it is shown as 7 with the problem 'not a flag: 0 no, 1 yes'.
  if (value >= 0 && static_cast<std::size_t>(value) < words.size()) {
    return {words[static_cast<std::size_t>(value)], {}};
  }
  const char* kind = line.format == ValueFormat::Flag ? "not a flag: " : "not a state: ";
  return {numberText(value), kind + numberedWords(words)};
}

ParsedValue parseValue(const Setting& setting, std::string_view text, Strictness strictness) {
  ParsedValue parsed{{&setting, strictness}, {}};
  // Fills in the error and returns a copy of parsed; an empty error means success.
  auto refuse = [&](const std::string& why) {
    parsed.error = setting.name + " = " + std::string(text) + ": " + why;
    return parsed;
  };
  const char* notAWord = "does not fit a 16-bit word (-32768..32767)";
  switch (setting.line->format) {
    case ValueFormat::Flag:
    case ValueFormat::ThreeState: {
      const std::vector<std::string> words = valueWords(setting.line->format);
      for (std::size_t i = 0; i < words.size(); ++i) {
        // Only the typed text is lowered, so the words themselves must be in lower case.
        if (asciiLowerCase(text) == words[i]) {
          parsed.assignment.word = static_cast<std::int16_t>(i);
          return parsed;
        }
      }
      const Integer n = parseInteger(text);
      // Numbers are taken for words only in Raw; Checked refuses even a 1 for a flag.
      if (strictness == Strictness::Raw && n.valid) {
        if (!fitsWord(n)) return refuse(notAWord);
        parsed.assignment.word = static_cast<std::int16_t>(n.value);
        return parsed;
      }
      return refuse("takes " + limitsText(setting));
    }
    case ValueFormat::Number: {
      const Integer n = parseInteger(text);
      if (!n.valid) return refuse("not a whole number; its limits are " + limitsText(setting));
      if (strictness == Strictness::Raw) {
        // Raw drops the setting's limits but not those of the stored word: 40000 is refused.
        if (!fitsWord(n)) return refuse(notAWord);
      } else {
        const Limits limits = numberLimits(setting);
        // huge comes first, because the 0 left in value could lie within the limits.
        if (n.huge || n.value < limits.lower || n.value > limits.upper) {
          return refuse("outside its limits " + limitsText(setting));
        }
      }
      parsed.assignment.word = static_cast<std::int16_t>(n.value);
      return parsed;
    }
    case ValueFormat::Real: {
      const std::optional<double> value = parseReal(text, strictness);
      if (!value) return refuse("not a number; its limits are " + limitsText(setting));
      if (strictness == Strictness::Checked && !realInLimits(*value)) {
        return refuse("outside its limits " + limitsText(setting));
      }
      parsed.assignment.real = *value;
      return parsed;
    }
  }
  // Reached only by a format that no case above handles.
  return refuse("cannot be set");
}

// Expects an assignment that parseValue returned without an error: it filled real for a Real
// setting and word for the others, and nothing is checked again here.
void apply(Config& config, const Assignment& assignment) {
  const SettingLine& line = *assignment.setting->line;
  const bool raw = assignment.strictness == Strictness::Raw;
  if (line.format == ValueFormat::Real) {
    raw ? config.setRawReal(line.field, assignment.real)
        : config.setReal(line.field, assignment.real);
  } else if (raw) {
    config.setRawValue(line.field, line.race, assignment.word);
  } else {
    config.setValue(line.field, line.race, assignment.word);
  }
}

}  // namespace varnidex::cli
