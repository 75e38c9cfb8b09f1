// Grid: the 80x50 text screen as cells, which everything is drawn into.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "terminal/dos_colors.hpp"

namespace varnidex {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 50;
// The last row, which the frame leaves free: the editor reports a failed save
// there, and a terminal too small for the screen keeps it in sight.
inline constexpr int kStatusRow = kScreenRows;

// Combining marks one cell holds over its character: as many as any letter
// of Unicode decomposes into (U+1F82 is alpha and three marks).
inline constexpr std::size_t kMarksPerCell = 3;

// One character cell: a Unicode character, the combining marks drawn over it,
// and its DOS colours (0..15).
struct Cell {
  char32_t ch = U' ';
  std::uint8_t fg = LightGray;
  std::uint8_t bg = Black;
  bool blink = false;
  std::array<char32_t, kMarksPerCell> marks{};  // in order, then 0
  bool operator==(const Cell&) const = default;
};

class Grid {
 public:
  // Rows and columns count from 1; cells outside the screen do not exist.
  static bool contains(int row, int column) {
    return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
  }
  // A row reached for writing takes a new version.
  Cell& cell(int row, int column) {
    touch(row);
    return cells_[index(row, column)];
  }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  void fill(const Cell& c) {
    cells_.fill(c);
    for (int row = 1; row <= kScreenRows; ++row) touch(row);
  }
  bool operator==(const Grid& other) const { return cells_ == other.cells_; }
  // A number no other row content of any grid had: two rows of the same
  // version hold the same cells (a copy of a grid keeps its versions), so a
  // reader that saw this version need not compare the row again.
  std::uint64_t rowVersion(int row) const { return versions_[static_cast<std::size_t>(row - 1)]; }
  // A row's characters as UTF-8, for tests and the benchmark.
  std::string row(int row) const;

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  void touch(int row) {
    if (row >= 1 && row <= kScreenRows)
      versions_[static_cast<std::size_t>(row - 1)] = ++lastVersion_;
  }
  static inline std::uint64_t lastVersion_ = 0;
  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  std::array<std::uint64_t, kScreenRows> versions_{};  // 0: as made, all blank
};

}  // namespace varnidex
