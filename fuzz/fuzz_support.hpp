// What the fuzz targets share: a check that stops the run with a message and
// a terminal that shows nothing. Their game directories and whole-file reads
// and writes are those of the tests' support library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace varnidex::fuzz {

// A libFuzzer crash with the name of the broken invariant in the log.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A terminal that shows nothing, gives Esc for every key and notes how the
// program ended.
class QuietTerminal : public Terminal {
 public:
  bool begin() override { return true; }
  void end() override { ++endCount; }
  void present(const Grid&, const CursorState&, bool) override {}
  KeyBytes readKey() override { return characterKey(kEsc); }
  void writeOutside(std::string_view text) override { outside += text; }
  void flushAtExit(int status) override { endedWith = status; }

  int endCount = 0;
  std::optional<int> endedWith;
  std::string outside;
};

// A character the terminal may be sent as it is.
constexpr bool printable(char32_t ch) {
  return ch >= 0x20 && !(ch >= 0x7F && ch < 0xA0);
}

}  // namespace varnidex::fuzz
