// KeyParser: turns the bytes a terminal sends for key presses into the key
// bytes the editor reads. Pure: it reads no clock and no terminal; the caller
// says when bytes arrived and for which moment it asks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_codes.hpp"

namespace varnidex {

// How long a lone Esc waits for the rest of a sequence, where ESCDELAY does
// not say otherwise.
inline constexpr std::chrono::milliseconds kDefaultEscWait{100};

// The Esc wait that the text of ESCDELAY (nullptr where it is not set) asks
// for, read as ncurses reads it: a whole number of milliseconds, in decimal,
// octal (010) or hexadecimal (0x10). Anything else, or a negative or too large
// number, gives the default.
std::chrono::milliseconds escWaitFrom(const char* escdelay);

// A terminal's own byte sequence for a key.
struct KeySequence {
  std::string bytes;
  KeyBytes key;
};

class KeyParser {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  explicit KeyParser(std::chrono::milliseconds escWait = kDefaultEscWait) : escWait_(escWait) {}

  // Makes an escape sequence of this terminal's (from its terminfo entry)
  // mean a key, before the forms every common terminal sends. Only sequences
  // that start with Esc are taken: a single control byte would clash with
  // Enter or Ctrl-L on old terminals, and ^H and DEL are Backspace already.
  void addSequence(std::string_view bytes, KeyBytes key);

  // Takes bytes that arrived at now. Bytes that waited longer than the Esc
  // wait before them are resolved first, without them.
  void feed(std::string_view bytes, TimePoint now);
  // The next key as of now, oldest first. Bytes that still wait for more are
  // resolved once the Esc wait since the last byte is over: a lone Esc
  // becomes 27, the start of a sequence a key nothing acts on.
  std::optional<KeyBytes> next(TimePoint now);
  // When bytes waiting for more resolve on their own if no byte comes;
  // nullopt while nothing waits.
  std::optional<TimePoint> deadline() const;
  // True while bytes wait for more to decide what key they are.
  bool pending() const { return !buffer_.empty() || skipping_ != Skipping::Nothing; }

 private:
  // What is being dropped before the next key.
  enum class Skipping : std::uint8_t {
    Nothing,
    SequenceRest,   // the parameters and last byte of an overlong sequence
    ControlString,  // a terminal's report (OSC, DCS, APC, PM, SOS) up to its end
  };

  void resolveExpired(TimePoint now);
  void parseBuffer(bool waitOver);
  std::size_t skip(std::size_t at, bool waitOver);

  std::chrono::milliseconds escWait_;
  TimePoint lastByte_{};
  std::vector<KeySequence> registered_;
  std::string buffer_;
  std::deque<KeyBytes> keys_;
  Skipping skipping_ = Skipping::Nothing;
  std::size_t stringLength_ = 0;  // of the control string being dropped
};

}  // namespace varnidex
