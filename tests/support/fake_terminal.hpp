// FakeTerminal: a Terminal for tests. It hands out scripted key presses,
// keeps what was presented last and what was written outside the session.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace varnidex {

// Thrown by readKey once the script has no key left, so that a loop that
// never returns on its own still ends in a test.
struct ScriptEnded {};

class FakeTerminal : public Terminal {
 public:
  // Each byte of text is one key press with that character code.
  FakeTerminal& type(std::string_view text) {
    for (const char ch : text) press(static_cast<std::uint8_t>(ch));
    return *this;
  }
  FakeTerminal& press(std::uint8_t code) {
    keys.push_back(KeyBytes{code, 0, false});
    return *this;
  }
  // A key without character code: read as 0, then its scan code.
  FakeTerminal& pressExtended(ScanCode code) {
    keys.push_back(extendedKey(code));
    return *this;
  }
  // The last key pressed came right behind an Esc, as a terminal sends
  // Alt+key or an Esc and a key typed quickly.
  FakeTerminal& afterEsc() {
    keys.back().escPrefixed = true;
    return *this;
  }

  bool begin() override {
    ++beginCount;
    return beginSucceeds;
  }
  void end() override { ++endCount; }
  void present(const Grid& grid, const CursorState& cursor, bool statusShown) override {
    presentedGrid = grid;
    presentedCursor = cursor;
    presentedStatus = statusShown;
    ++presentCount;
  }
  int columnCount() const override { return width; }
  KeyBytes readKey() override {
    if (keys.empty()) throw ScriptEnded{};
    const KeyBytes key = keys.front();
    keys.pop_front();
    return key;
  }
  void writeOutside(std::string_view text) override { outside += text; }
  void flushAtExit(int status) override {
    endedWith = status;
    ++flushAtExitCount;
  }

  std::deque<KeyBytes> keys;
  int width = kScreenColumns;
  bool beginSucceeds = true;
  int beginCount = 0;
  int endCount = 0;
  int presentCount = 0;
  std::optional<int> endedWith;  // the status flushAtExit was given
  int flushAtExitCount = 0;
  std::optional<Grid> presentedGrid;
  CursorState presentedCursor;
  bool presentedStatus = false;
  std::string outside;
};

}  // namespace varnidex
