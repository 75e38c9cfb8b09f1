// Console key events as key bytes: the same bytes a Linux terminal gives for
// the same keys, as Windows and Wine report them.
#include "win32/console_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnidex {
namespace {

// Keys are compared as text, so that a failure is readable. The "0 " in front keeps a scan code
// apart from a character of the same number.
std::string describe(const std::optional<KeyBytes>& key) {
  if (!key) return "nothing";
  if (key->extended) return "0 " + std::to_string(key->scanCode);
  return std::to_string(key->character);
}

// A key press with no modifiers unless controls names some. The third field stays 0 in all the
// cases.
ConsoleKeyEvent down(std::uint16_t virtualKey, char16_t character, std::uint32_t controls = 0) {
  return ConsoleKeyEvent{true, virtualKey, 0, character, controls};
}

// An empty expected means that the event gives no key at all; kUnknownKey is a key that is given
// but has no meaning here.
struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::optional<KeyBytes> expected;
};

// The character decides where there is one, the virtual key where it is 0: 0x68 with '8' is a
// digit, 0x26 without a character is Up. AltGr arrives as right Alt with left Ctrl and must still
// type its character.
TEST(ConsoleKeys, EachKeyGivesTheBytesOfTheSameKeyOnLinux) {
  const KeyCase cases[] = {
      {"digit", down('7', u'7'), characterKey('7')},
      {"plus typed with Shift", down(0xBB, u'+', kShift), characterKey('+')},
      {"Enter", down(0x0D, u'\r'), characterKey(kEnter)},
      {"Backspace", down(0x08, u'\b'), characterKey(kBackspace)},
      {"Esc as Wine gives it, without a character", down(0x1B, 0), characterKey(kEsc)},
      {"Esc as Windows gives it", down(0x1B, 0x1B), characterKey(kEsc)},
      {"Up", down(0x26, 0), extendedKey(ScanCode::Up)},
      {"Down", down(0x28, 0), extendedKey(ScanCode::Down)},
      {"PgUp", down(0x21, 0), extendedKey(ScanCode::PgUp)},
      {"PgDn", down(0x22, 0), extendedKey(ScanCode::PgDn)},
      {"Home", down(0x24, 0), extendedKey(ScanCode::Home)},
      {"End", down(0x23, 0), extendedKey(ScanCode::End)},
      {"Del", down(0x2E, 0), extendedKey(ScanCode::Del)},
      {"F1", down(0x70, 0), extendedKey(ScanCode::F1)},
      {"F10", down(0x79, 0), extendedKey(ScanCode::F10)},
      {"F12", down(0x7B, 0), extendedKey(ScanCode::F12)},
      {"a digit of the number pad", down(0x68, u'8'), characterKey('8')},
      {"AltGr typing @", down('Q', u'@', kRightAlt | kLeftCtrl), characterKey('@')},
      {"Ctrl-L, the repaint", down('L', 0x0C, kLeftCtrl), characterKey(kCtrlL)},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(describe(translateKey(c.event)), describe(c.expected)) << c.what;
  }
}

// The character alone is not enough here: Ctrl+H carries 0x08 just as Backspace does, and Alt+x
// carries a plain x. The modifiers have to be looked at as well.
TEST(ConsoleKeys, CombinationsWithCtrlOrAltAndShiftedFunctionKeysDoNothing) {
  const KeyCase cases[] = {
      {"Shift+F10 does not save", down(0x79, 0, kShift), kUnknownKey},
      {"Ctrl+Down", down(0x28, 0, kRightCtrl), kUnknownKey},
      {"Alt+x, also what Wine makes of Esc then x", down('X', u'x', kLeftAlt), kUnknownKey},
      {"Alt+Esc does not quit", down(0x1B, 0, kLeftAlt), kUnknownKey},
      {"Ctrl+H is no Backspace", down('H', 0x08, kLeftCtrl), kUnknownKey},
      {"Ctrl+Alt+Del", down(0x2E, 0, kLeftCtrl | kLeftAlt), kUnknownKey},
      {"a key Wine cannot name (Home in tmux)", down(0, 0), kUnknownKey},
      {"a letter beyond ASCII", down(0xBA, u'\u00fc'), kUnknownKey},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(describe(translateKey(c.event)), describe(c.expected)) << c.what;
  }
}

TEST(ConsoleKeys, ReleasesModifiersAndLocksGiveNothing) {
  ConsoleKeyEvent release = down('7', u'7');
  // A release carries the same key and character as its press, so this flag is all that keeps a
  // key from counting twice.
  release.keyDown = false;
  const KeyCase cases[] = {
      {"a release", release, std::nullopt},
      {"Shift", down(0x10, 0, kShift), std::nullopt},
      {"left Ctrl", down(0xA2, 0, kLeftCtrl), std::nullopt},
      {"Alt", down(0x12, 0, kLeftAlt), std::nullopt},
      {"Num Lock", down(0x90, 0), std::nullopt},
      {"Caps Lock", down(0x14, 0), std::nullopt},
      {"the second half of a surrogate pair", down(0xE7, u'\xDC00'), std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(describe(translateKey(c.event)), describe(c.expected)) << c.what;
  }
}

TEST(ConsoleCells, ShowWhatOneCellCanHoldAndAQuestionMarkElse) {
  EXPECT_EQ(consoleCharacter(U'A'), u'A');
  EXPECT_EQ(consoleCharacter(U'\u00e9'), u'\u00e9');
  EXPECT_EQ(consoleCharacter(U'\u2500'), u'\u2500');
  EXPECT_EQ(consoleCharacter(U'\x1b'), u'?');
  // U+0085 is a control character too, although it lies above ASCII.
  EXPECT_EQ(consoleCharacter(U'\x85'), u'?');
  EXPECT_EQ(consoleCharacter(U'\u4e2d'), u'?');      // of double width
  // It takes two UTF-16 units, and the result is a single one.
  EXPECT_EQ(consoleCharacter(U'\U0001F600'), u'?');  // beyond the first plane
}

TEST(ConsoleCursor, ScanLinesOfEightBecomeTheSizeInPercent) {
  // The high byte is the first scan line and the low byte the last, both included: 6 to 7 are two
  // lines of eight, 25 percent.
  EXPECT_EQ(cursorSize(0x0607), 25u);  // the underline of the text mode
  EXPECT_EQ(cursorSize(0x0007), 100u);
  // One line of eight is 12.5 percent, rounded down.
  EXPECT_EQ(cursorSize(0x0707), 12u);
  EXPECT_EQ(cursorSize(0x0700), 1u);  // a shape that wraps: the smallest
  // An end line of 15 lies below the cell's eight lines, so the size stops at 100.
  EXPECT_EQ(cursorSize(0x000F), 100u);
}

// The screen is drawn where the user looks: the window of the buffer, not
// the buffer, which conhost often makes thousands of rows long.
TEST(ConsoleWindow, TheScreenIsDrawnInTheWindowNotTheWholeBuffer) {
  // columns and rows are the size of the buffer. A rectangle is left, top, right, bottom, with the
  // last column and row included, so a buffer of 80 columns ends at 79. The area is the window cut
  // to the buffer; where that leaves no cells, a single cell is expected, 5,5,5,5 for the window
  // and 0,0,0,0 for the empty buffer.
  const struct {
    const char* what;
    int columns;
    int rows;
    ConsoleRect window;
    ConsoleRect area;
  } cases[] = {
      {"conhost's long buffer", 120, 9001, {0, 0, 119, 29}, {0, 0, 119, 29}},
      {"its window scrolled down", 120, 9001, {0, 100, 119, 129}, {0, 100, 119, 129}},
      {"a window narrower than its buffer", 120, 50, {20, 0, 99, 24}, {20, 0, 99, 24}},
      {"80x50 as asked", 80, 50, {0, 0, 79, 49}, {0, 0, 79, 49}},
      {"a window larger than the buffer, mid-resize", 80, 25, {0, 0, 119, 29}, {0, 0, 79, 24}},
      {"a window of no cells", 80, 25, {5, 5, 2, 2}, {5, 5, 5, 5}},
      {"a buffer of no cells", 0, 0, {0, 0, 79, 24}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleArea(c.columns, c.rows, c.window), c.area) << c.what;
  }
  // Both ends count: 99 - 20 + 1 is 80, and 129 - 100 + 1 is 30.
  EXPECT_EQ(widthOf(ConsoleRect{20, 0, 99, 24}), 80);
  EXPECT_EQ(heightOf(ConsoleRect{0, 100, 119, 129}), 30);
}

}  // namespace
}  // namespace varnidex
