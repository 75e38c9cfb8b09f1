/*
 * Holds the setting catalogue, the line rules and the Config record against kExpectedLines, a
 * separate table of what each line should be. The table is tested first, for order and for
 * complete cover of the record, since the next three tests take it as the truth and look up each
 * of its lines by page and line number. The two SettingLineCatalogue tests leave the table aside:
 * they check kSettingLines against the field descriptions and the screen's bounds.
 */
#include "catalogue/setting_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/line_rules.hpp"
#include "tests/support/expected_lines.hpp"

namespace varnidex {
namespace {

using support::ExpectedLine;
using support::Format;
using support::kExpectedLines;

// Streamed into the expectations made in loops over the table, where a failure would otherwise not
// tell which line it was about.
std::string where(const ExpectedLine& expected) {
  return "page " + std::to_string(expected.page) + " line " + std::to_string(expected.line);
}

// A real is a double of 8 bytes; flags and three-state values fill a 16-bit word just as numbers
// do.
int bytesOf(const ExpectedLine& expected) {
  return expected.format == Format::Real ? 8 : 2;
}

ValueFormat valueFormat(Format format) {
  switch (format) {
    case Format::Flag:
      return ValueFormat::Flag;
    case Format::Number:
      return ValueFormat::Number;
    case Format::Real:
      return ValueFormat::Real;
    case Format::ThreeState:
      return ValueFormat::ThreeState;
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new Format is not mapped.
  return ValueFormat::Flag;
}

StepKind stepKind(std::string_view plus) {
  if (plus == "toggle") return StepKind::Toggle;
  if (plus == "+0.01") return StepKind::ByHundredth;
  return StepKind::ByOne;  // "+1", and "next" on a three-state line
}

// The table itself: both pages in order, each line's value right behind its
// label, and every byte of the 174 held by exactly one line.
TEST(ExpectedLines, HoldBothPagesAndEveryByteOfTheRecordOnce) {
  // Counts the lines that claim each byte. The at() below throws on an offset past the record, so
  // a wrong table entry fails the test instead of writing outside the array.
  std::array<int, 174> owners{};
  int index = 0;
  for (const auto& [page, lines] : {std::pair{1, 65}, std::pair{2, 19}}) {
    for (int line = 1; line <= lines; ++line, ++index) {
      const ExpectedLine& expected = kExpectedLines[static_cast<std::size_t>(index)];
      EXPECT_EQ(expected.page, page);
      EXPECT_EQ(expected.line, line);
      EXPECT_EQ(expected.column + static_cast<int>(expected.label.size()), expected.valueFrom)
          << where(expected);
      for (int b = 0; b < bytesOf(expected); ++b) {
        ++owners.at(static_cast<std::size_t>(expected.offset + b));
      }
    }
  }
  // A gap shows up here as 0 and two lines sharing a byte as 2.
  for (std::size_t b = 0; b < owners.size(); ++b) EXPECT_EQ(owners[b], 1) << "byte " << b;
}

TEST(SettingCatalogue, ListsEveryLineAsDocumented) {
  // Catches a catalogue line the table lacks, which the loop over the table alone would not
  // notice.
  ASSERT_EQ(kSettingLines.size(), kExpectedLines.size());
  for (const ExpectedLine& expected : kExpectedLines) {
    const SettingLine* entry = findLine(expected.page, expected.line);
    ASSERT_NE(entry, nullptr) << where(expected);
    EXPECT_EQ(entry->row, expected.row) << where(expected);
    EXPECT_EQ(entry->column, expected.column) << where(expected);
    EXPECT_EQ(entry->heading != nullptr ? entry->heading : "", expected.heading) << where(expected);
    EXPECT_EQ(entry->label, expected.label) << where(expected);
    EXPECT_EQ(fieldInfo(entry->field).name, expected.setting) << where(expected);
    EXPECT_EQ(static_cast<int>(entry->race), expected.race) << where(expected);
    EXPECT_EQ(entry->format, valueFormat(expected.format)) << where(expected);
    // The width is compared only where it counts: valueExtent below gives flags and three-state
    // lines a fixed extent and never reads theirs.
    if (expected.format == Format::Number || expected.format == Format::Real) {
      EXPECT_EQ(entry->width, expected.width) << where(expected);
    }
  }
}

TEST(LineRules, GiveEveryLineItsLimitsAndItsKeys) {
  for (const ExpectedLine& expected : kExpectedLines) {
    const std::optional<LineRule> rule = lineRule(expected.page, expected.line);
    ASSERT_TRUE(rule) << where(expected);
    // Compares pointers: the rule has to refer to the catalogue's own entry, not to an equal copy.
    EXPECT_EQ(rule->line, findLine(expected.page, expected.line)) << where(expected);
    if (expected.format == Format::Number) {
      ASSERT_TRUE(rule->limits) << where(expected);
      EXPECT_EQ(rule->limits->lower, expected.lower) << where(expected);
      EXPECT_EQ(rule->limits->upper, expected.upper) << where(expected);
    } else {
      EXPECT_FALSE(rule->limits) << where(expected);
    }
    EXPECT_EQ(rule->step, stepKind(expected.keys.plus)) << where(expected);
    EXPECT_EQ(rule->enterSteps, expected.keys.enter != "none") << where(expected);
    EXPECT_EQ(rule->digitEntry, expected.keys.digits == "entry") << where(expected);
  }
}

// Each line's setting reads and writes the bytes at the line's offset, and
// holds its default there in a new record.
TEST(SettingsRecord, EveryLinesSettingHasItsDefaultAtItsOffset) {
  const Config defaults;
  for (const ExpectedLine& expected : kExpectedLines) {
    const SettingLine& entry = *findLine(expected.page, expected.line);
    const auto at = static_cast<std::size_t>(expected.offset);
    Config record;
    // The image is patched by hand with the bytes the setter should write. Comparing it whole at
    // the end also shows that the setter changed no byte of another setting.
    Config::Image image = record.image();
    if (expected.format == Format::Real) {
      EXPECT_EQ(defaults.real(entry.field), expected.defaultValue) << where(expected);
      const auto bits = std::bit_cast<std::uint64_t>(expected.defaultValue);
      for (std::size_t b = 0; b < 8; ++b) {
        // Shifting takes the lowest byte first whatever the host's byte order: 1.0 is
        // 0x3FF0000000000000, so b = 6 must find F0 and b = 7 must find 3F.
        EXPECT_EQ(defaults.image()[at + b], (bits >> (8 * b)) & 0xFF) << where(expected);
      }
      record.setReal(entry.field, 2.5);  // 00 00 00 00 00 00 04 40
      image[at + 6] = 0x04;
      image[at + 7] = 0x40;
      for (std::size_t b = 0; b < 6; ++b) image[at + b] = 0;
    } else {
      // The low byte comes first, and the cast restores the sign: bytes FF FF join to 65535 and
      // become -1.
      const auto word =
          static_cast<std::int16_t>(defaults.image()[at] | defaults.image()[at + 1] << 8);
      EXPECT_EQ(word, expected.defaultValue) << where(expected);
      EXPECT_EQ(defaults.value(entry.field, entry.race), expected.defaultValue) << where(expected);
      // Set raw because 0x1234 is 4660, no value for a flag and far above limits such as 0..100.
      // Its two bytes differ, so a swapped order would show.
      record.setRawValue(entry.field, entry.race, 0x1234);
      image[at] = 0x34;
      image[at + 1] = 0x12;
    }
    EXPECT_EQ(record.image(), image) << where(expected);
  }
}

// The widest a line's value and what follows it can get: 8 for "bad data",
// 6 for "-32768", then the three blanks of blankAndBack.
int valueExtent(const SettingLine& entry) {
  switch (entry.format) {
    case ValueFormat::Flag:
      return 3;
    case ValueFormat::ThreeState:
      return 8 + 3;
    case ValueFormat::Number:
      // A narrow field still has to leave room for "-32768": width 3 gives 6 + 3 = 9, width 8
      // gives 8 + 3 = 11.
      return std::max(entry.width, 6) + 3;
    case ValueFormat::Real:
      return entry.width + 3;
  }
  return 0;
}

TEST(SettingLineCatalogue, EveryBindingNamesAFieldInsideTheRecord) {
  for (const SettingLine& entry : kSettingLines) {
    const FieldInfo& info = fieldInfo(entry.field);
    const bool perRace = isPerRace(info.kind);
    // Holds both ways: a per-race field needs a race from 1 to kRaceCount, and a field that is not
    // per race must not have one.
    EXPECT_EQ(perRace, entry.race >= 1 && entry.race <= kRaceCount) << info.name;
    if (!perRace) {
      EXPECT_EQ(entry.race, NoRace) << info.name;
    }
    // The words of a per-race field lie one behind the other from race 1 on, so race 3 is found 4
    // bytes after the field's offset.
    const int offset = info.offset + (perRace ? 2 * (entry.race - 1) : 0);
    const int size = info.kind == FieldKind::Real ? 8 : 2;
    EXPECT_GE(offset, 0) << info.name;
    EXPECT_LE(offset + size, static_cast<int>(Config::kImageSize)) << info.name;

    const bool formatFits = [&] {
      switch (entry.format) {
        case ValueFormat::Flag:
          return info.kind == FieldKind::Flag;
        case ValueFormat::ThreeState:
          return info.kind == FieldKind::RaceState;
        case ValueFormat::Real:
          return info.kind == FieldKind::Real && entry.width > 0;
        case ValueFormat::Number:
          return (info.kind == FieldKind::Int16 || info.kind == FieldKind::RaceInt16) &&
                 entry.width > 0;
      }
      return false;
    }();
    EXPECT_TRUE(formatFits) << info.name;
  }
}

// The cells a line can ever write: its heading and its label with the widest value.
struct Span {
  // Columns count from 1, and both from and to belong to the span.
  int page, row, from, to;
};
// The label and value share one span, and a heading gets its own on the row above, at the same
// column. A label of 10 characters at column 5 ends at 14; a number of width 6 adds 9, so the span
// is 5 to 23.
std::vector<Span> spansOf(const SettingLine& entry) {
  const int labelEnd = entry.column + static_cast<int>(std::strlen(entry.label)) - 1;
  std::vector<Span> spans{{entry.page, entry.row, entry.column, labelEnd + valueExtent(entry)}};
  if (entry.heading != nullptr) {
    const int headingEnd = entry.column + static_cast<int>(std::strlen(entry.heading)) - 1;
    spans.push_back({entry.page, entry.row - 1, entry.column, headingEnd});
  }
  return spans;
}

TEST(SettingLineCatalogue, EveryLineFitsBetweenTheBarsAndNoTwoOverlap) {
  std::vector<Span> taken;
  for (const SettingLine& entry : kSettingLines) {
    for (const Span& span : spansOf(entry)) {
      EXPECT_GE(span.row, 4) << entry.page << "/" << entry.line;
      EXPECT_LE(span.row, 43) << entry.page << "/" << entry.line;
      EXPECT_GE(span.from, 1) << entry.page << "/" << entry.line;
      EXPECT_LE(span.to, 80) << entry.page << "/" << entry.line;  // the screen's columns
      // Spans on one row overlap when each starts no later than the other ends: 5..14 and 14..20
      // share column 14, while 5..14 and 15..20 only touch.
      for (const Span& other : taken) {
        const bool overlap = other.page == span.page && other.row == span.row &&
                             other.from <= span.to && span.from <= other.to;
        EXPECT_FALSE(overlap) << entry.page << "/" << entry.line << " row " << span.row;
      }
    }
    // Added only after the line's own checks; added earlier, each span would be found to overlap
    // itself.
    for (const Span& span : spansOf(entry)) taken.push_back(span);
  }
}

}  // namespace
}  // namespace varnidex
