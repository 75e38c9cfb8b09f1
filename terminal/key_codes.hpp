// The key bytes the editor reads: character codes, and the scan codes that
// follow a 0 for a key without one, as a PC keyboard gives them.
#pragma once

#include <array>
#include <cstdint>

namespace varnidex {

// The key bytes of one key press: a character code, or 0 and a scan code.
struct KeyBytes {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;  // of a key without a character code
  bool extended = false;      // character is 0 and scanCode follows it
  // The key came right behind an Esc, within the Esc wait: Alt held with it,
  // or Esc pressed just before it, which a terminal cannot tell apart.
  bool escPrefixed = false;
};

// The scan code of every key the editor has no use for (Alt+key, unknown
// sequences, non-ASCII characters): no action is bound to it.
inline constexpr std::uint8_t kUnknownScanCode = 0xFF;

// The scan codes of the keys without a character code.
enum class ScanCode : std::uint8_t {
  F1 = 59,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Home = 71,
  Up = 72,
  PgUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PgDn = 81,
  Ins = 82,
  Del = 83,
  F11 = 133,
  F12 = 134,
  Unknown = kUnknownScanCode,
};

// Every scan code a key can have.
inline constexpr std::array kScanCodes{
    ScanCode::F1,   ScanCode::F2,   ScanCode::F3,      ScanCode::F4,   ScanCode::F5,
    ScanCode::F6,   ScanCode::F7,   ScanCode::F8,      ScanCode::F9,   ScanCode::F10,
    ScanCode::Home, ScanCode::Up,   ScanCode::PgUp,    ScanCode::Left, ScanCode::Right,
    ScanCode::End,  ScanCode::Down, ScanCode::PgDn,    ScanCode::Ins,  ScanCode::Del,
    ScanCode::F11,  ScanCode::F12,  ScanCode::Unknown,
};

// The byte of a scan code as the editor reads it after the 0.
constexpr std::uint8_t scanByte(ScanCode code) {
  return static_cast<std::uint8_t>(code);
}
constexpr KeyBytes extendedKey(ScanCode code) {
  return KeyBytes{0, static_cast<std::uint8_t>(code), true};
}
constexpr KeyBytes characterKey(std::uint8_t code) {
  return KeyBytes{code, 0, false};
}
inline constexpr KeyBytes kUnknownKey = extendedKey(ScanCode::Unknown);

// Character codes with a meaning of their own.
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kCtrlL = 12;

}  // namespace varnidex
