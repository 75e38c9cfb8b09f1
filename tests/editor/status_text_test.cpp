#include "editor/status_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnidex {
namespace {

TEST(StatusText, APathMessageGivesUpThePathBeforeTheReason) {
  const std::string path = "/srv/games/ro/varnidex.hst";  // 26 characters
  const std::string reason = "Read-only file system";     // 21
  const struct {
    std::size_t width;
    std::string text;
  } cases[] = {
      {80, "Not saved: /srv/games/ro/varnidex.hst: Read-only file system"},
      {60, "Not saved: /srv/games/ro/varnidex.hst: Read-only file system"},  // exactly
      {59, "Not saved: .../games/ro/varnidex.hst: Read-only file system"},
      {40, "Not saved: ...hst: Read-only file system"},
      {38, "Not saved: ...t: Read-only file system"},
      {37, "Not saved: Read-only file system"},  // no room for a character of the path
      {32, "Not saved: Read-only file system"},
      {31, "Read-only file system"},
      {21, "Read-only file system"},
      {12, "Read-only fi"},  // only where the reason alone is too wide is it cut
      {0, ""},
  };
  for (const auto& c : cases) {
    const std::string text = fitPathMessage("Not saved: ", path, reason, c.width);
    EXPECT_EQ(text, c.text) << "width " << c.width;
    EXPECT_LE(text.size(), c.width);
  }
}

TEST(StatusText, WidthsCountCharactersNotBytes) {
  // "/jeux/café/varnidex.hst": 23 characters in 24 bytes.
  const std::string path = "/jeux/caf\u00e9/varnidex.hst";
  EXPECT_EQ(fitPathMessage("Not saved: ", path, "disk full", 45),
            "Not saved: /jeux/caf\u00e9/varnidex.hst: disk full");
  EXPECT_EQ(fitPathMessage("Not saved: ", path, "disk full", 40),
            "Not saved: ...f\u00e9/varnidex.hst: disk full");
}

}  // namespace
}  // namespace varnidex
