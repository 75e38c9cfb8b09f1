#include "editor/status_text.hpp"

#include <algorithm>

#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kSeparator = ": ";

// The text in at most count characters: whole, or its start and "...", or
// nothing where not even one character and "..." fit.
std::string cutEnd(std::string_view text, std::size_t count) {
  if (utf8::length(text) <= count) return std::string(text);
  if (count <= kEllipsis.size()) return {};
  return std::string(utf8::prefix(text, count - kEllipsis.size())).append(kEllipsis);
}

// The same, keeping the end: "..." and the last characters.
std::string cutStart(std::string_view text, std::size_t count) {
  if (utf8::length(text) <= count) return std::string(text);
  if (count <= kEllipsis.size()) return {};
  return std::string(kEllipsis).append(utf8::suffix(text, count - kEllipsis.size()));
}

}  // namespace

std::string fitPathMessage(std::string_view prefix, std::string_view head, std::string_view tail,
                           std::size_t width, std::size_t tailKept) {
  const std::size_t prefixLength = utf8::length(prefix);
  if (prefixLength >= width) return std::string(utf8::prefix(prefix, width));
  const std::size_t room = width - prefixLength;
  const std::size_t headLength = utf8::length(head);
  const std::size_t tailLength = utf8::length(tail);
  std::string text(prefix);
  if (tail.empty()) return text.append(cutStart(head, room));
  if (head.empty()) return text.append(cutEnd(tail, room));
  const std::size_t tailLeast = std::min(tailLength, tailKept);
  // The head whole, and as much of the tail as fits beside it.
  if (headLength + kSeparator.size() + tailLeast <= room) {
    return text.append(head)
        .append(kSeparator)
        .append(cutEnd(tail, room - headLength - kSeparator.size()));
  }
  // The end of the head beside the least of the tail.
  if (kHeadKept + kSeparator.size() + tailLeast <= room) {
    const std::size_t headRoom = room - kSeparator.size() - tailLeast;
    return text.append(cutStart(head, headRoom)).append(kSeparator).append(cutEnd(tail, tailLeast));
  }
  return text.append(cutEnd(tail, room));
}

std::string fitFailureMessage(std::string_view what, std::string_view step, std::string_view path,
                              std::string_view reason, std::size_t width) {
  std::string prefix(what);
  std::string head;
  if (!step.empty()) {
    const std::size_t reasonLeast = std::min(utf8::length(reason), kReasonKept);
    const bool besideWhat =
        utf8::length(what) + utf8::length(step) + 1 + kHeadKept + kSeparator.size() + reasonLeast <=
        width;
    (besideWhat ? prefix : head).append(step).append(" ");
  }
  head.append(path);
  return fitPathMessage(prefix, head, reason, width, kReasonKept);
}

}  // namespace varnidex
