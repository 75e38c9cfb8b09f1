// Viewport: which part of the 80x50 screen a terminal of another size shows.
#pragma once

namespace varnidex {

// A larger terminal shows the screen at its top left. A smaller one shows the
// part that holds the cursor. One of kPinnedMinimumLines lines or more keeps
// the title bar on its first line and the key-help bar on its last, and the
// lines between show the rows between them that hold the cursor. While the
// status row (the last one) holds a message, the terminal's last line shows it
// in place of the key help, or of the rows of a terminal too small to pin.
// The status row is always shown from its first column, where a message
// fitted to the terminal's width starts; the other rows move across together.
struct Viewport {
  int lines = 0;  // of the terminal
  int columns = 0;
  int rowOffset = 0;  // screen rows hidden above the band of lines that follows the cursor
  int columnOffset = 0;
  bool statusLine = false;
  bool pinned = false;  // the title and the key help keep the first and the last line

  // The fewest lines that pin the title and the key help: fewer leave too
  // little room for the rows between.
  static constexpr int kPinnedMinimumLines = 6;

  // The viewport for a terminal of this size that holds the cursor cell,
  // moved as little as possible from this one.
  Viewport follow(int newLines, int newColumns, int cursorRow, int cursorColumn,
                  bool statusRowUsed) const;
  // The screen row shown on a terminal line (from 0), 0 where it shows none.
  int rowAt(int line) const;
  // The screen column of a row shown in a terminal column (from 0), 0 where none.
  int columnAt(int row, int column) const;
  // The screen columns of a row left of the terminal's first column.
  int columnOffsetOf(int row) const;
  // The terminal line (from 0) that shows a screen row, -1 where none does.
  int lineOf(int row) const;
  // The band: the terminal lines whose rows move when the view moves up or
  // down, from bandFirstLine on.
  int bandFirstLine() const { return pinned ? 1 : 0; }
  int bandLines() const;

  bool operator==(const Viewport&) const = default;
};

}  // namespace varnidex
