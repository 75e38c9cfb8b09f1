/*
 * Flattens one grid row into text, trailing blanks included.
 */
#include "terminal/grid.hpp"

#include "terminal/utf8.hpp"

namespace varnidex {

std::string Grid::row(int r) const {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) {
    // Const here, so cell() leaves the row's version unchanged.
    utf8::append(text, cell(r, c).ch);
    for (const char32_t mark : cell(r, c).marks) {
      if (mark != 0) utf8::append(text, mark);
    }
  }
  return text;
}

}  // namespace varnidex
