#include "terminal/viewport.hpp"

#include <algorithm>

#include "terminal/grid.hpp"

namespace varnidex {

namespace {

// The rows a small terminal keeps in sight: the title bar and the key-help
// bar, with the band of rows between them.
constexpr int kTitleRow = 1;
constexpr int kKeyHelpRow = kScreenRows - 1;
constexpr int kFirstBandRow = kTitleRow + 1;
constexpr int kLastBandRow = kKeyHelpRow - 1;

// The offset of a window of view cells over total cells, moved as little as
// possible so that it holds position (from 0).
int followPosition(int offset, int position, int view, int total) {
  if (view >= total) return 0;
  if (position < offset) offset = position;
  if (position >= offset + view) offset = position - view + 1;
  return std::clamp(offset, 0, total - view);
}

}  // namespace

Viewport Viewport::follow(int newLines, int newColumns, int cursorRow, int cursorColumn,
                          bool statusRowUsed) const {
  Viewport next = *this;
  next.lines = std::max(newLines, 1);
  next.columns = std::max(newColumns, 1);
  next.pinned = next.lines < kScreenRows && next.lines >= kPinnedMinimumLines;
  next.statusLine = statusRowUsed && next.lines < kScreenRows && next.lines >= 2;
  // The rows of the band, counted from firstRow.
  const int firstRow = next.pinned ? kFirstBandRow : 1;
  const int lastRow = next.pinned ? kLastBandRow : next.statusLine ? kStatusRow - 1 : kScreenRows;
  // A cursor on a pinned row or on the status line is in view wherever the
  // band is: the band stays.
  const bool outside = (next.pinned && (cursorRow < firstRow || cursorRow > lastRow)) ||
                       (next.statusLine && cursorRow >= kStatusRow);
  const int position = outside ? rowOffset : std::clamp(cursorRow, firstRow, lastRow) - firstRow;
  next.rowOffset = followPosition(rowOffset, position, next.bandLines(), lastRow - firstRow + 1);
  const int column = std::clamp(cursorColumn, 1, kScreenColumns);
  next.columnOffset = followPosition(columnOffset, column - 1, next.columns, kScreenColumns);
  return next;
}

int Viewport::bandLines() const {
  return lines - bandFirstLine() - (pinned || statusLine ? 1 : 0);
}

int Viewport::rowAt(int line) const {
  if (line < 0 || line >= lines) return 0;
  if (pinned && line == 0) return kTitleRow;
  if ((pinned || statusLine) && line == lines - 1) return statusLine ? kStatusRow : kKeyHelpRow;
  const int row = rowOffset + line + 1;
  return row <= kScreenRows ? row : 0;
}

int Viewport::columnAt(int row, int column) const {
  if (column < 0 || column >= columns) return 0;
  const int screenColumn = columnOffsetOf(row) + column + 1;
  return screenColumn <= kScreenColumns ? screenColumn : 0;
}

int Viewport::columnOffsetOf(int row) const {
  return row == kStatusRow ? 0 : columnOffset;
}

int Viewport::lineOf(int row) const {
  if (pinned && row == kTitleRow) return 0;
  if (statusLine && row == kStatusRow) return lines - 1;
  if (pinned && !statusLine && row == kKeyHelpRow) return lines - 1;
  const int line = row - 1 - rowOffset;
  return line >= bandFirstLine() && line < bandFirstLine() + bandLines() ? line : -1;
}

}  // namespace varnidex
