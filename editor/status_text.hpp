// Messages for the status row, fitted to the columns a terminal shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnidex {

// How much of a message's tail is kept before its head gives way: all of it
// where the tail must be read (what a key does), or the start of a system's
// reason, which can be longer than a row ("The process cannot access the file
// because it is being used by another process"): what happened comes first.
inline constexpr std::size_t kWholeTail = static_cast<std::size_t>(-1);
inline constexpr std::size_t kReasonKept = 26;
// The least of a head that is shown shortened: "...\varnidex.hst".
inline constexpr std::size_t kHeadKept = 16;

// "PREFIX HEAD: TAIL" in at most width characters. The prefix says what
// happened and always comes first. Where the whole is too wide, the tail is
// cut at its end ("...") down to tailKept characters, then the head is
// shortened from the left ("..." and its end) down to kHeadKept characters,
// then left out with its colon, then the tail is cut further; only a prefix
// wider than width itself is cut.
std::string fitPathMessage(std::string_view prefix, std::string_view head, std::string_view tail,
                           std::size_t width, std::size_t tailKept);

// "WHAT STEP PATH: REASON" for a failure the system gives the reason of
// (STEP may be empty): fitPathMessage with the reason kept to kReasonKept,
// and the step with what happened where the end of the path fits beside
// it, else with the path, shortened from the left before it.
std::string fitFailureMessage(std::string_view what, std::string_view step, std::string_view path,
                              std::string_view reason, std::size_t width);

}  // namespace varnidex
