/*
 * Fits messages into a row of a given width, as plain string functions that need no screen. For a
 * failure, the step and the front of the path give way first, then the end of the reason, and what
 * happened goes last. For a question, the tail with the keys is kept whole for as long as it fits
 * by itself. The expected texts are exact, so a change to any minimum or separator shows up here.
 */
#include "editor/status_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnidex {
namespace {

// The whole message takes 11 + 26 + 2 + 21 = 60 characters. At 59 the path has 25 left, three dots
// and its last 22 characters; at 50 it has 16, just the dots and the file name with its slash. One
// column less and the path goes entirely. At 14 the three columns left would hold nothing but
// dots, so the reason goes too.
TEST(StatusText, AShortReasonIsKeptWholeAndThePathGivesWay) {
  const std::string path = "/srv/games/ro/varnidex.hst";  // 26 characters
  const std::string reason = "Read-only file system";     // 21
  const struct {
    std::size_t width;
    std::string text;
  } cases[] = {
      {80, "Not saved: /srv/games/ro/varnidex.hst: Read-only file system"},
      {60, "Not saved: /srv/games/ro/varnidex.hst: Read-only file system"},  // exactly
      {59, "Not saved: .../games/ro/varnidex.hst: Read-only file system"},
      {50, "Not saved: .../varnidex.hst: Read-only file system"},  // the least of a path
      {49, "Not saved: Read-only file system"},
      {32, "Not saved: Read-only file system"},
      {31, "Not saved: Read-only file sy..."},  // what happened stays first
      {14, "Not saved: "},
      {8, "Not save"},
      {0, ""},
  };
  for (const auto& c : cases) {
    const std::string text = fitFailureMessage("Not saved: ", "", path, reason, c.width);
    EXPECT_EQ(text, c.text) << "width " << c.width;
    EXPECT_LE(text.size(), c.width);
  }
}

// Windows' own words for its errors are often longer than the row: what
// happened and the file come first, and the system's reason gives way.
TEST(StatusText, ALongSystemReasonGivesWayToWhatHappened) {
  const std::string path = "C:\\Games\\Planet\\varnidex.hst";  // 28 characters
  const std::string temp = "C:\\Users\\anna\\Documents\\My Games\\Planets\\varnidex.hst.tmp-4120";
  const std::string sharing =
      "The process cannot access the file because it is being used by another process";
  const std::string locked =
      "The process cannot access the file because another process has locked a portion of the "
      "file";
  // Where a path stays, a long reason keeps at least 26 characters, dots included. At width 60
  // that leaves 60 - 11 - 2 - 26 = 21 for step and path; "cannot open " would take 12 of them and
  // leave too little path, so the step goes and the path gets all 21. At width 40 one column would
  // be left, so the path goes as well.
  const struct {
    std::string what;
    std::string step;
    std::string path;
    std::string reason;
    std::size_t width;
    std::string text;
  } cases[] = {
      {"Not saved: ", "cannot open", path, "Access is denied", 80,
       "Not saved: cannot open C:\\Games\\Planet\\varnidex.hst: Access is denied"},
      {"Not saved: ", "cannot open", path, sharing, 80,
       "Not saved: cannot open C:\\Games\\Planet\\varnidex.hst: The process cannot acces..."},
      {"Not saved: ", "cannot open", path, locked, 80,
       "Not saved: cannot open C:\\Games\\Planet\\varnidex.hst: The process cannot acces..."},
      // The step goes with the path, and gives way before the reason's first words.
      {"Not saved: ", "cannot open", path, sharing, 60,
       "Not saved: ...lanet\\varnidex.hst: The process cannot acce..."},
      {"Not saved: ", "cannot open", path, sharing, 40, "Not saved: The process cannot access ..."},
      {"Not saved: ", "cannot open", path, "The media is write protected", 80,
       "Not saved: cannot open C:\\Games\\Planet\\varnidex.hst: The media is write prote..."},
      {"Not saved: ", "write", temp, "There is not enough space on the disk", 80,
       "Not saved: write ...es\\Planets\\varnidex.hst.tmp-4120: There is not enough spa..."},
      {"Written in place, but ", "could not flush", path, "The device is not ready", 80,
       "Written in place, but could not flush ...t\\varnidex.hst: The device is not ready"},
      {"Not saved: ", "", "", "The system cannot find the path specified", 30,
       "Not saved: The system canno..."},
  };
  for (const auto& c : cases) {
    const std::string text = fitFailureMessage(c.what, c.step, c.path, c.reason, c.width);
    EXPECT_EQ(text, c.text) << c.reason << " in " << c.width;
    // These texts are plain ASCII, so the size in bytes is also the width.
    EXPECT_LE(text.size(), c.width);
  }
}

// A question's tail says what the keys do: the head gives way before it.
TEST(StatusText, AWholeTailIsCutOnlyWhereItAloneIsTooWide) {
  const std::string head = "varnidex.hst was changed by another program";
  const std::string tail = "F10 replaces it, Esc leaves unsaved";
  // Head, separator and tail take 43 + 2 + 35 = 80, an exact fit. At 60 the head has 23 left, dots
  // and its last 20 characters. At 40 it would have three, so it goes together with the separator.
  EXPECT_EQ(fitPathMessage("", head, tail, 80, kWholeTail), head + ": " + tail);
  EXPECT_EQ(fitPathMessage("", head, tail, 60, kWholeTail),
            "...d by another program: F10 replaces it, Esc leaves unsaved");
  EXPECT_EQ(fitPathMessage("", head, tail, 40, kWholeTail), tail);
  EXPECT_EQ(fitPathMessage("", head, tail, 30, kWholeTail), "F10 replaces it, Esc leaves...");
}

TEST(StatusText, WidthsCountCharactersNotBytes) {
  // "/jeux/café/varnidex.hst": 23 characters in 24 bytes.
  const std::string path = "/jeux/caf\u00e9/varnidex.hst";
  // The message is 11 + 23 + 2 + 9 = 45 characters wide but 46 bytes long, so a count of bytes
  // would shorten the path here.
  EXPECT_EQ(fitFailureMessage("Not saved: ", "", path, "disk full", 45),
            "Not saved: /jeux/caf\u00e9/varnidex.hst: disk full");
  // The path has 18 columns: the dots and its last 15 characters, with the two bytes of the
  // accented letter counted as one and kept together.
  EXPECT_EQ(fitFailureMessage("Not saved: ", "", path, "disk full", 40),
            "Not saved: ...f\u00e9/varnidex.hst: disk full");
}

}  // namespace
}  // namespace varnidex
