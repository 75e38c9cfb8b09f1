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

#include "terminal/key_codes.hpp"
#include "terminal/terminal.hpp"

namespace varnidex {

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
