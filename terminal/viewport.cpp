#include "terminal/viewport.hpp"

#include <algorithm>

#include "terminal/grid.hpp"

namespace varnidex {

namespace {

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
  next.statusLine = statusRowUsed && next.lines < kScreenRows && next.lines >= 2;
  const int rows = next.statusLine ? kScreenRows - 1 : kScreenRows;
  const int viewLines = next.statusLine ? next.lines - 1 : next.lines;
  // A cursor on the status row stands on the last line: the view stays.
  const int row =
      next.statusLine && cursorRow >= kStatusRow ? rowOffset + 1 : std::clamp(cursorRow, 1, rows);
  next.rowOffset = followPosition(rowOffset, row - 1, viewLines, rows);
  const int column = std::clamp(cursorColumn, 1, kScreenColumns);
  next.columnOffset = followPosition(columnOffset, column - 1, next.columns, kScreenColumns);
  return next;
}

int Viewport::rowAt(int line) const {
  if (line < 0 || line >= lines) return 0;
  if (statusLine) return line == lines - 1 ? kStatusRow : rowOffset + line + 1;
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
  if (statusLine && row == kStatusRow) return lines - 1;
  const int line = row - 1 - rowOffset;
  const int viewLines = statusLine ? lines - 1 : lines;
  return line >= 0 && line < viewLines ? line : -1;
}

}  // namespace varnidex
