/*
 * Holds the selection and start-up values that the drawing code shares, and keeps the title notice
 * XORed with one key byte until unscrambleNotice turns it readable in place.
 */
#include "screen/program_state.hpp"

#include "terminal/text_screen.hpp"

namespace varnidex {

std::string gameDirectory = ".";
std::uint16_t savedCursorShape = kDefaultCursorShape;
std::int16_t currentPage = 1;
std::int16_t currentLine = 1;

namespace {

constexpr char kNoticeKey = 0x5C;

// The notice as it is kept in the program: every byte combined with the key.
constexpr auto scrambled(const char (&text)[kNoticeLength + 1]) {
  std::array<char, kNoticeLength + 1> out{};
  for (std::size_t i = 0; i < kNoticeLength; ++i) {
    out[i] = static_cast<char>(text[i] ^ kNoticeKey);
  }
  return out;
}

constexpr auto kScrambledNotice = scrambled("(c) 2026 the Varnidex team - for game hosts");
// A character equal to the key would be stored as zero and end the loop in unscrambleNotice early.
static_assert(
    [] {
      for (std::size_t i = 0; i < kNoticeLength; ++i) {
        if (kScrambledNotice[i] == 0) return false;
      }
      return kScrambledNotice[kNoticeLength] == 0;
    }(),
    "the stored notice has no zero byte before its end");

}  // namespace

std::array<char, kNoticeLength + 1> notice = kScrambledNotice;

void restoreStoredNotice() {
  notice = kScrambledNotice;
}

// XOR undoes itself: '(' 0x28 is stored as 0x74 and comes back as 0x28. A second call would
// scramble the text again unless restoreStoredNotice ran between.
void unscrambleNotice() {
  for (char* p = notice.data(); *p != 0; ++p) *p = static_cast<char>(*p ^ kNoticeKey);
}

}  // namespace varnidex
