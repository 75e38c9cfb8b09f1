// The program-wide state the screen reads: set once at start-up, or the
// selection, which only the key loop (and drawPage while it draws) changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnidex {

extern std::string gameDirectory;
extern std::uint16_t savedCursorShape;
extern std::int16_t currentPage;
extern std::int16_t currentLine;

// The notice shown in the title bar: stored scrambled, readable once
// unscrambleNotice has run.
inline constexpr std::size_t kNoticeLength = 43;
extern std::array<char, kNoticeLength + 1> notice;
void unscrambleNotice();
// Puts the notice back as it is stored, scrambled, for a run that unscrambles it.
void restoreStoredNotice();

}  // namespace varnidex
