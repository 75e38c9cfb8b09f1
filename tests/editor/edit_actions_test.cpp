#include "editor/edit_actions.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "tests/editor/editor_fixture.hpp"

namespace varnidex {
namespace {

using EditActionTest = EditorTest;

// Keys typed on a line that starts with a value, and what the line holds and shows after.
struct ActionCase {
  int page;
  int line;
  std::int16_t start;
  std::string keys;
  std::int16_t stored;
  std::string shown;  // from the value column on
};

TEST_F(EditActionTest, KeysChangeTheSelectedLine) {
  const ActionCase cases[] = {
      {1, 31, 100, "+", 100, "100   "},  // nova chance at its upper limit
      {1, 8, 1, "-", 1, "   1   "},      // stargate base range at its lower limit
      {1, 12, 0, "-", 1, "yes"},         // '-' turns a flag on, too
      {1, 12, 1, "+", 0, "no "},
      {1, 12, 7, "+", 0, "no "},
      {1, 12, 7, "-", 0, "no "},
      {1, 12, 7, "\r", 0, "no "},
      {1, 12, 7, " ", 0, "no "},
      {1, 36, 0, "+", 1, "yes  "},
      {1, 36, 0, "++", 2, "never"},
      {1, 36, 0, "+++", 0, "no   "},
      {1, 36, 0, "-", 2, "never"},
      {1, 36, 0, "--", 1, "yes  "},
      {1, 36, 0, "---", 0, "no   "},
      {1, 50, 0, "\r", 1, "yes  "},
      {1, 50, 0, " ", 1, "yes  "},
      {1, 40, 5, "+", 0, "no      "},
      {1, 40, 5, "-", 0, "no      "},
      {1, 40, -3, "+", 2, "never"},
      {1, 16, 150, "\r", 151, "151   "},   // Enter steps the fighter range
      {1, 2, 100, "\r", 100, " 100   "},   // and nothing else that is a number
      {1, 16, 150, "5\r", 500, "500   "},  // typed 1505, committed at the limit
      {1, 34, 3000, "5\r", 9999, "9999   "},
      {1, 2, 9999, "9\r", 0, "   0   "},  // 99999 wraps to -31073, below the limit
      {1, 16, 150, "\b\b\b42\r", 42, " 42   "},
      {1, 16, 150, "\b\r", 15, " 15   "},     // Backspace first divides the old value
      {1, 16, 150, "12\x1b", 150, "150   "},  // Esc brings the old value back
      {1, 16, 700, "1\x1b", 500, "500   "},   // ... committed within the limits
      {1, 16, 150, "\b+", 15, " 15   "},      // '+' ends the entry without stepping
      {1, 65, 2, "5\r", 2, "  2   "},         // no entry on the tholian free torps
      {1, 65, 2, "+", 3, "  3   "},
      {2, 3, 0, "7x", 7, "  7   "},  // a letter ends the entry
      {2, 19, 100, "-", 99, " 99   "},
  };
  for (const ActionCase& c : cases) {
    config.setDefaults();
    setRawValue(c.page, c.line, c.start);
    TextScreen::clearScreen();
    select(c.page, c.line);
    drawLine();
    terminal.type(c.keys);
    EXPECT_EQ(keysOn(c.page, c.line), std::nullopt);
    EXPECT_EQ(valueOf(c.page, c.line), c.stored)
        << c.keys << " on page " << c.page << " line " << c.line;
    EXPECT_EQ(shownValue(c.page, c.line, c.shown.size()), c.shown)
        << c.keys << " on line " << c.line;
    EXPECT_EQ(currentLine, c.line);
  }
}

TEST_F(EditActionTest, AStepPastTheEndOfTheWordLandsOnTheNearerLimit) {
  const ActionCase cases[] = {
      {1, 16, 32767, "+", 500, "500   "},   // fighter range loaded far above its limit
      {1, 16, -32768, "-", 0, "  0   "},    // ... and far below it
      {1, 16, 32767, "\r", 500, "500   "},  // Enter steps it, too
      {1, 2, 32767, "+", 9999, "9999   "},
      {1, 8, -32768, "-", 1, "   1   "},   // a lower limit other than 0
      {1, 17, 32767, "+", 200, "200   "},  // a per-race line
      {2, 19, -32768, "-", 0, "  0   "},
      {1, 16, 32767, "-", 500, "500   "},  // steps that do not wrap, as before
      {1, 16, -32768, "+", 0, "  0   "},
      {1, 40, 32767, "+", 2, "never"},  // a three-state line has no limits: it wraps
  };
  for (const ActionCase& c : cases) {
    config.setDefaults();
    setRawValue(c.page, c.line, c.start);
    select(c.page, c.line);
    terminal.type(c.keys);
    EXPECT_EQ(keysOn(c.page, c.line), std::nullopt);
    EXPECT_EQ(valueOf(c.page, c.line), c.stored)
        << c.keys << " on page " << c.page << " line " << c.line << " at " << c.start;
    EXPECT_EQ(shownValue(c.page, c.line, c.shown.size()), c.shown)
        << c.keys << " on line " << c.line;
  }
}

TEST_F(EditActionTest, TypedDigitsShowRawUntilTheEntryEnds) {
  config.set_stargate_cost_tritanium(9999);
  select(1, 2);
  EXPECT_THROW(typeNumber('9'), ScriptEnded);               // still inside the entry
  EXPECT_EQ(config.get_stargate_cost_tritanium(), -31073);  // 99999 wrapped into 16 bits
  EXPECT_EQ(shownValue(1, 2, 9), "-31073   ");
  config.set_stargate_cost_tritanium(9999);
  terminal.type("\b");
  EXPECT_THROW(typeNumber('9'), ScriptEnded);
  EXPECT_EQ(config.get_stargate_cost_tritanium(), -3107);  // -31073 / 10, toward zero
  EXPECT_EQ(shownValue(1, 2, 8), "-3107   ");
}

TEST_F(EditActionTest, KeysWithoutMeaningOnALineDrawNothing) {
  const std::pair<int, int> lines[] = {{1, 65}, {1, 1}, {1, 36}, {1, 9}, {2, 2}};
  for (const auto& [page, line] : lines) {
    for (const char* keys : {"5", "\b"}) {
      terminal.type(keys);
      keysOn(page, line);
    }
  }
  terminal.type("\r ");
  keysOn(1, 9);  // Enter and Space on the prop factor
  for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(row(r), fullRow("")) << "row " << r;
  EXPECT_EQ(config.image(), Config().image());
}

TEST_F(EditActionTest, PropFactorStepsByAHundredthWithinOneToThree) {
  const struct {
    double start;
    char key;
    std::string shown;
  } cases[] = {{1.2, '+', "1.21"}, {1.2, '-', "1.19"},   {3.0, '+', "3.00"},
               {1.0, '-', "1.00"}, {2.995, '+', "3.00"}, {1.004, '-', "1.00"}};
  for (const auto& c : cases) {
    config.set_stargate_prop_factor(c.start);
    terminal.press(static_cast<std::uint8_t>(c.key));
    keysOn(1, 9);
    EXPECT_EQ(shownValue(1, 9, 7), c.shown + "   ") << c.start << c.key;
    EXPECT_GE(config.get_stargate_prop_factor(), 1.0);
    EXPECT_LE(config.get_stargate_prop_factor(), 3.0);
  }
}

// The file holds the hundredth the screen shows, not the drift of adding 0.01
// in binary; a value that was never a hundredth keeps its own digits.
TEST_F(EditActionTest, PropFactorStepsLandExactlyOnTheHundredthShown) {
  const struct {
    double start;
    std::string keys;
    double stored;
  } cases[] = {
      {1.2, std::string(20, '+'), 1.4},  {1.4, std::string(20, '-'), 1.2},
      {1.0, std::string(200, '+'), 3.0}, {1.2, std::string(73, '+') + std::string(5, '-'), 1.88},
      {1.234, "+", 1.234 + 0.01},        {1.234, "--", 1.234 - 0.01 - 0.01}};
  for (const auto& c : cases) {
    config.set_stargate_prop_factor(c.start);
    terminal.type(c.keys);
    keysOn(1, 9);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(config.get_stargate_prop_factor()),
              std::bit_cast<std::uint64_t>(c.stored))
        << c.start << " " << c.keys.size() << " keys: " << config.get_stargate_prop_factor();
  }
}

TEST_F(EditActionTest, AnExtendedKeyEndsTheEntryAndThenActs) {
  terminal.type("5").pressExtended(Down);
  keysOn(1, 16);
  EXPECT_EQ(config.get_fighter_range(), 500);
  EXPECT_EQ(currentLine, 17);

  terminal.type("\b\b").pressExtended(F10);
  EXPECT_EQ(keysOn(1, 17), 0);
  EXPECT_EQ(config.get_fighter_skill(Federation), 50);  // 1, committed at the lower limit
  Config saved;
  saved.load(directory.string());
  EXPECT_EQ(saved.image(), config.image());
  EXPECT_EQ(terminal.outside, kSaveFarewell);
}

TEST_F(EditActionTest, EscDuringEntryCancelsItAndASecondEscQuits) {
  terminal.type("99\x1b");
  EXPECT_EQ(keysOn(1, 10), std::nullopt);
  EXPECT_EQ(config.get_stargate_armor(), 100);
  terminal.type("\x1b");
  EXPECT_EQ(keysOn(1, 10), 0);
  EXPECT_EQ(terminal.outside, kQuitFarewell);
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

}  // namespace
}  // namespace varnidex
