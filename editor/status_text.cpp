#include "editor/status_text.hpp"

#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kSeparator = ": ";

}  // namespace

std::string fitPathMessage(std::string_view prefix, std::string_view path, std::string_view reason,
                           std::size_t width) {
  const std::size_t prefixLength = utf8::length(prefix);
  const std::size_t reasonLength = utf8::length(reason);
  const std::size_t around = prefixLength + kSeparator.size() + reasonLength;
  std::string text(prefix);
  if (around + utf8::length(path) <= width) {
    text.append(path).append(kSeparator).append(reason);
  } else if (around + kEllipsis.size() < width) {  // at least one character of the path
    text.append(kEllipsis).append(utf8::suffix(path, width - around - kEllipsis.size()));
    text.append(kSeparator).append(reason);
  } else if (prefixLength + reasonLength <= width) {
    text.append(reason);
  } else {
    text = utf8::prefix(reason, width);
  }
  return text;
}

}  // namespace varnidex
