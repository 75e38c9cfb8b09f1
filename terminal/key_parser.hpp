// KeyParser: turns the bytes a terminal sends for key presses into the key
// bytes the editor reads. Pure: no terminal, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"

namespace varnidex {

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

constexpr KeyBytes extendedKey(ScanCode code) {
  return KeyBytes{0, static_cast<std::uint8_t>(code), true};
}
constexpr KeyBytes characterKey(std::uint8_t code) {
  return KeyBytes{code, 0, false};
}
inline constexpr KeyBytes kUnknownKey = extendedKey(ScanCode::Unknown);
inline constexpr std::uint8_t kEsc = 27;

// A terminal's own byte sequence for a key.
struct KeySequence {
  std::string bytes;
  KeyBytes key;
};

class KeyParser {
 public:
  // Makes an escape sequence of this terminal's (from its terminfo entry)
  // mean a key, before the forms every common terminal sends. Only sequences
  // that start with Esc are taken: a single control byte would clash with
  // Enter or Ctrl-L on old terminals, and ^H and DEL are Backspace already.
  void addSequence(std::string_view bytes, KeyBytes key);

  // Takes bytes as they arrive; the keys they complete become available.
  void feed(std::string_view bytes);
  // Resolves what is still waiting for more bytes: the caller's Esc wait ran
  // out without a byte arriving. A lone Esc becomes 27, anything else unknown.
  void expire();
  // True while bytes wait for more to decide what key they are.
  bool pending() const { return !buffer_.empty(); }
  // The next complete key, oldest first.
  std::optional<KeyBytes> next();

 private:
  void parseBuffer(bool final);
  void skipRestOfSequence();

  std::vector<KeySequence> registered_;
  std::string buffer_;
  std::deque<KeyBytes> keys_;
  bool skippingSequence_ = false;  // the rest of an overlong sequence is dropped
};

}  // namespace varnidex
