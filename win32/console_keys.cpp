#include "win32/console_keys.hpp"

#include <algorithm>
#include <array>

namespace varnidex {

namespace {

// Virtual keys of the keys without a character code.
struct VirtualKey {
  std::uint16_t virtualKey;
  ScanCode code;
};
constexpr std::array kExtendedKeys{
    VirtualKey{0x21, ScanCode::PgUp},  VirtualKey{0x22, ScanCode::PgDn},
    VirtualKey{0x23, ScanCode::End},   VirtualKey{0x24, ScanCode::Home},
    VirtualKey{0x25, ScanCode::Left},  VirtualKey{0x26, ScanCode::Up},
    VirtualKey{0x27, ScanCode::Right}, VirtualKey{0x28, ScanCode::Down},
    VirtualKey{0x2D, ScanCode::Ins},   VirtualKey{0x2E, ScanCode::Del},
    VirtualKey{0x70, ScanCode::F1},    VirtualKey{0x71, ScanCode::F2},
    VirtualKey{0x72, ScanCode::F3},    VirtualKey{0x73, ScanCode::F4},
    VirtualKey{0x74, ScanCode::F5},    VirtualKey{0x75, ScanCode::F6},
    VirtualKey{0x76, ScanCode::F7},    VirtualKey{0x77, ScanCode::F8},
    VirtualKey{0x78, ScanCode::F9},    VirtualKey{0x79, ScanCode::F10},
    VirtualKey{0x7A, ScanCode::F11},   VirtualKey{0x7B, ScanCode::F12},
};

constexpr std::uint16_t kVirtualEscape = 0x1B;
constexpr std::uint16_t kVirtualL = 'L';

// Keys that are only held with others, or switch a lock: a terminal sends
// nothing for them.
constexpr bool isModifierOrLock(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case 0x10:  // Shift
    case 0x11:  // Ctrl
    case 0x12:  // Alt
    case 0x14:  // Caps Lock
    case 0x5B:  // left Windows key
    case 0x5C:  // right Windows key
    case 0x90:  // Num Lock
    case 0x91:  // Scroll Lock
      return true;
    default:
      return virtualKey >= 0xA0 && virtualKey <= 0xA5;  // left and right Shift, Ctrl, Alt
  }
}

constexpr bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Characters that take two cells where they are shown.
constexpr bool isWide(char32_t ch) {
  return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF && ch != 0x303F) ||
         (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) ||
         (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
         (ch >= 0xFFE0 && ch <= 0xFFE6);
}

}  // namespace

std::optional<KeyBytes> translateKey(const ConsoleKeyEvent& event) {
  if (!event.keyDown || isModifierOrLock(event.virtualKey)) return std::nullopt;
  // The second half of a character beyond the first plane: the first half
  // was the key already.
  if (isLowSurrogate(event.character)) return std::nullopt;
  const bool alt = (event.controlKeys & (kLeftAlt | kRightAlt)) != 0;
  const bool ctrl = (event.controlKeys & (kLeftCtrl | kRightCtrl)) != 0;
  const bool shift = (event.controlKeys & kShift) != 0;
  if (event.virtualKey == kVirtualEscape) return alt || ctrl ? kUnknownKey : characterKey(kEsc);
  for (const VirtualKey& key : kExtendedKeys) {
    if (key.virtualKey != event.virtualKey) continue;
    return alt || ctrl || shift ? kUnknownKey : extendedKey(key.code);
  }
  // AltGr is reported as right Alt with left Ctrl, and types a character.
  const bool altGr = alt && ctrl && event.character >= 0x20;
  if (ctrl && !altGr) {
    return !alt && event.virtualKey == kVirtualL ? characterKey(kCtrlL) : kUnknownKey;
  }
  if (alt && !altGr) return kUnknownKey;
  if (event.character == 0 || event.character >= 0x80) return kUnknownKey;
  return characterKey(static_cast<std::uint8_t>(event.character));
}

char16_t consoleCharacter(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return u'?';
  if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF) || ch == 0xFFFD || isWide(ch)) return u'?';
  return static_cast<char16_t>(ch);
}

unsigned cursorSize(std::uint16_t shape) {
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  constexpr int kCellLines = 8;
  const int lines = std::clamp(end, 0, kCellLines - 1) - std::clamp(start, 0, kCellLines - 1) + 1;
  return static_cast<unsigned>(std::clamp(lines * 100 / kCellLines, 1, 100));
}

ConsoleRect visibleArea(int bufferColumns, int bufferRows, const ConsoleRect& window) {
  const int lastColumn = std::max(bufferColumns, 1) - 1;
  const int lastRow = std::max(bufferRows, 1) - 1;
  ConsoleRect area;
  area.left = std::clamp(window.left, 0, lastColumn);
  area.top = std::clamp(window.top, 0, lastRow);
  area.right = std::clamp(window.right, area.left, lastColumn);
  area.bottom = std::clamp(window.bottom, area.top, lastRow);
  return area;
}

}  // namespace varnidex
