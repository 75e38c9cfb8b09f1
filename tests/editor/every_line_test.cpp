// Every one of the 84 lines under the editing keys and the value store,
// expected from the lines as they are documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/line_values.hpp"
#include "tests/editor/editor_fixture.hpp"
#include "tests/support/expected_lines.hpp"

namespace varnidex {
namespace {

using support::ExpectedLine;
using support::Format;
using support::kExpectedLines;

class EveryLineTest : public EditorTest {
 protected:
  // The line's word in the record, read at the documented offset.
  std::int16_t word(const ExpectedLine& line) const {
    const auto at = static_cast<std::size_t>(line.offset);
    return static_cast<std::int16_t>(config.image()[at] | config.image()[at + 1] << 8);
  }
  // The keys typed on the line, which starts at its default: the word after them.
  std::int16_t afterKeys(const ExpectedLine& line, const std::string& keys) {
    config.setDefaults();
    terminal.type(keys);
    keysOn(line.page, line.line);
    return word(line);
  }
  static std::string where(const ExpectedLine& line) {
    return "page " + std::to_string(line.page) + " line " + std::to_string(line.line);
  }
};

int kept(const ExpectedLine& line, int value) {
  return std::clamp(value, line.lower, line.upper);
}

// What '+' (up) or '-' makes of the default.
int stepped(const ExpectedLine& line, bool up) {
  const auto start = static_cast<int>(line.defaultValue);
  if (line.keys.plus == "toggle") return start == 0 ? 1 : 0;
  if (line.keys.plus == "next") return up ? (start + 1) % 3 : (start + 2) % 3;
  return kept(line, start + (up ? 1 : -1));
}

TEST_F(EveryLineTest, ACommittedValueIsKeptInTheLinesLimits) {
  for (const ExpectedLine& line : kExpectedLines) {
    if (line.format != Format::Number) continue;
    select(line.page, line.line);
    for (const int value : {line.lower - 1, line.lower, line.upper, line.upper + 1}) {
      storeLineValue(static_cast<std::int16_t>(value), true);
      EXPECT_EQ(word(line), kept(line, value)) << where(line) << " value " << value;
    }
    storeLineValue(static_cast<std::int16_t>(line.upper + 1), false);
    EXPECT_EQ(word(line), line.upper + 1) << where(line) << " uncommitted";
  }
}

TEST_F(EveryLineTest, PlusMinusEnterAndSpaceDoWhatTheLineSays) {
  for (const ExpectedLine& line : kExpectedLines) {
    if (line.format == Format::Real) continue;
    const auto start = static_cast<int>(line.defaultValue);
    const int enter = line.keys.enter == "none" ? start : stepped(line, true);
    EXPECT_EQ(afterKeys(line, "+"), stepped(line, true)) << where(line);
    EXPECT_EQ(afterKeys(line, "-"), stepped(line, false)) << where(line);
    EXPECT_EQ(afterKeys(line, "\r"), enter) << where(line);
    EXPECT_EQ(afterKeys(line, " "), enter) << where(line);
  }
}

TEST_F(EveryLineTest, DigitsEnterANumberOnlyWhereTheLineTakesOne) {
  for (const ExpectedLine& line : kExpectedLines) {
    if (line.format == Format::Real) continue;
    const auto start = static_cast<int>(line.defaultValue);
    // The 7 goes behind the value shown, in 16 bits; a letter ends the entry.
    const int typed = static_cast<std::int16_t>(start * 10 + 7);
    const int expected = line.keys.digits == "entry" ? kept(line, typed) : start;
    EXPECT_EQ(afterKeys(line, "7x"), expected) << where(line);
  }
}

TEST_F(EveryLineTest, ThePropulsionFactorStepsByHundredthsAndTakesNoDigits) {
  const ExpectedLine& line = *support::expectedLine(1, 9);
  ASSERT_EQ(line.format, Format::Real);
  for (const auto& [keys, shown] : {std::pair{"+", "1.21"}, std::pair{"-", "1.19"},
                                    std::pair{"\r", "1.20"}, std::pair{"7\r", "1.20"}}) {
    config.setDefaults();
    drawPage();
    terminal.type(keys);
    keysOn(1, 9);
    EXPECT_EQ(row(line.row).substr(static_cast<std::size_t>(line.valueFrom - 1), 4), shown) << keys;
  }
}

}  // namespace
}  // namespace varnidex
