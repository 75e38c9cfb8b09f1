// The renderer: which cells curses is given, the colour pairs, scrolling.
#include "curses/curses_renderer.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "curses/curses_api.hpp"

namespace varnidex {

namespace {

// The DOS colours Black..LightGray as curses colours; the bright ones add 8.
constexpr std::array<short, 8> kCursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Outside the 80x50 screen the terminal is blank, black like the screen.
constexpr Cell kOutside{U' ', LightGray, Black, false};
// What no cell ever holds: marks a terminal cell whose content is not known.
constexpr Cell kUnknownCell{char32_t{0x110000}, 0, 0, false};

bool sameRow(const Cell* a, const Cell* b) {
  // Equal bytes are equal cells; unequal bytes may differ only in padding.
  if (std::memcmp(a, b, sizeof(Cell) * kScreenColumns) == 0) return true;
  return std::equal(a, a + kScreenColumns, b);
}

}  // namespace

// The curses cells made for screen cells, by a hash of the cell: making one
// (pair, attributes, setcchar) costs several times more than finding it here.
struct CursesRenderer::ShapeCache {
  struct Entry {
    Cell cell = kUnknownCell;
    cchar_t shape{};
  };
  std::array<Entry, 1024> entries;

  static std::size_t slot(const Cell& cell) {
    const std::uint32_t style = static_cast<std::uint32_t>(cell.fg & 15) |
                                static_cast<std::uint32_t>(cell.bg & 15) << 4 |
                                static_cast<std::uint32_t>(cell.blink) << 8;
    return ((static_cast<std::uint32_t>(cell.ch) ^ style * 0x9E37u) * 0x9E3779B1u) >> 22;
  }
  void clear() { entries.fill(Entry{}); }
};

CursesRenderer::CursesRenderer() : shapes_(std::make_unique<ShapeCache>()) {}

CursesRenderer::~CursesRenderer() = default;

void CursesRenderer::configure(bool colour, bool utf8) {
  colour_ = colour;
  utf8_ = utf8;
  shapes_->clear();
}

void CursesRenderer::update(const Grid& grid, const CursorState& cursor, bool statusShown) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const Cell* from = &grid.cell(row, 1);
    Cell* to = &lastGrid_.cell(row, 1);
    if (sameRow(from, to)) continue;
    std::copy_n(from, kScreenColumns, to);
    dirtyRows_[static_cast<std::size_t>(row)] = true;
  }
  statusRowInUse_ = statusShown;
  lastCursor_ = cursor;
  presented_ = true;
}

void CursesRenderer::restart() {
  cursorVisibility_ = -1;
  syncSize();
  forgetShown();
  clearok(curscr, TRUE);
  if (presented_) {
    draw();
  } else {
    werase(stdscr);
    wnoutrefresh(stdscr);
    doupdate();
  }
}

void CursesRenderer::repaint() {
  clearok(curscr, TRUE);
  if (presented_) {
    draw();
  } else {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

// Takes the terminal's size from the kernel, which is current even when a
// resize signal went to a stopped program.
void CursesRenderer::syncSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    forgetShown();
  }
  if (shown_.size() != static_cast<std::size_t>(LINES) * static_cast<std::size_t>(COLS)) {
    forgetShown();
  }
}

void CursesRenderer::forgetShown() {
  shown_.assign(
      static_cast<std::size_t>(std::max(LINES, 0)) * static_cast<std::size_t>(std::max(COLS, 0)),
      kUnknownCell);
  redrawAll_ = true;
}

short CursesRenderer::cursesColour(int dos) const {
  const short base = kCursesColour[static_cast<std::size_t>(dos & 7)];
  return static_cast<short>(base + ((dos & 15) >= 8 && COLORS >= 16 ? 8 : 0));
}

short CursesRenderer::pairFor(short foreground, short background) {
  if (foreground == zeroForeground_ && background == zeroBackground_) return 0;
  short& pair = pairs_[static_cast<std::size_t>(foreground * 16 + background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS && nextPair_ < SHRT_MAX &&
      init_pair(nextPair_, foreground, background) == OK) {
    pair = nextPair_++;
  }
  return pair;
}

wchar_t CursesRenderer::character(char32_t ch) const {
  if (ch < 0x80) return (ch < 0x20 || ch == 0x7F) ? L'?' : static_cast<wchar_t>(ch);
  if (!utf8_ || ch > 0x10FFFF) return L'?';
  const auto wide = static_cast<wchar_t>(ch);
  return wcwidth(wide) == 1 ? wide : L'?';
}

void CursesRenderer::makeShape(const Cell& cell, std::size_t slot) {
  attr_t attributes = cell.blink ? A_BLINK : A_NORMAL;
  short pair = 0;
  const int fg = cell.fg & 15;
  const int bg = cell.bg & 15;
  if (colour_) {
    if (fg >= 8 && COLORS < 16) attributes |= A_BOLD;
    pair = pairFor(cursesColour(fg), cursesColour(bg));
  } else if (bg != 0) {
    attributes |= A_REVERSE;
  }
  // The character with its combining marks, which the terminal draws over it
  // in the same cell. A letter the terminal cannot show whole, mark and all,
  // is one '?', as the same letter stored composed would be.
  std::array<wchar_t, kMarksPerCell + 2> text{character(cell.ch)};
  for (std::size_t i = 0; i < kMarksPerCell && cell.marks[i] != 0; ++i) {
    const auto mark = static_cast<wchar_t>(cell.marks[i]);
    const bool drawable = utf8_ && cell.marks[i] <= 0x10FFFF && wcwidth(mark) == 0;
    if (!drawable || text[0] != static_cast<wchar_t>(cell.ch)) {
      text = {L'?'};
      break;
    }
    text[i + 1] = mark;
  }
  ShapeCache::Entry& entry = shapes_->entries[slot];
  setcchar(&entry.shape, text.data(), attributes, pair, nullptr);
  entry.cell = cell;
}

// Gives curses the cells of one terminal line that differ from what it was
// given before, each run of them in one call.
void CursesRenderer::drawTerminalLine(int line, int row) {
  Cell* have = &shown_[static_cast<std::size_t>(line) * static_cast<std::size_t>(COLS)];
  const int offset = viewport_.columnOffsetOf(row);
  const int visible = row != 0 ? std::clamp(kScreenColumns - offset, 0, COLS) : 0;
  const Cell* wanted = row != 0 ? &lastGrid_.cell(row, offset + 1) : nullptr;
  std::array<cchar_t, kScreenColumns> run;
  int runStart = 0;
  int runLength = 0;
  const auto flush = [&] {
    // Unlike adding cells one by one, this writes the bottom right cell
    // without an error and never scrolls.
    if (runLength > 0) mvwadd_wchnstr(stdscr, line, runStart, run.data(), runLength);
    runLength = 0;
  };
  for (int column = 0; column < COLS; ++column) {
    const Cell& cell = column < visible ? wanted[column] : kOutside;
    if (have[column] == cell) {
      flush();
      continue;
    }
    have[column] = cell;
    if (runLength == 0) runStart = column;
    const std::size_t slot = ShapeCache::slot(cell);
    if (!(shapes_->entries[slot].cell == cell)) makeShape(cell, slot);
    run[static_cast<std::size_t>(runLength++)] = shapes_->entries[slot].shape;
    if (runLength == kScreenColumns) flush();
  }
  flush();
}

// Makes pair 0 the colours of most of the cells about to be shown. Changing
// it makes ncurses send again every cell drawn in it, so this is done only
// when most of the terminal is redrawn anyway.
void CursesRenderer::choosePairZero() {
  std::array<int, 256> uses{};  // by DOS foreground * 16 + background
  for (int line = 0; line < LINES; ++line) {
    const int row = viewport_.rowAt(line);
    int column = 0;
    if (row != 0) {
      const int offset = viewport_.columnOffsetOf(row);
      const int visible = std::clamp(kScreenColumns - offset, 0, COLS);
      const Cell* cell = &lastGrid_.cell(row, offset + 1);
      for (; column < visible; ++column, ++cell) {
        ++uses[static_cast<std::size_t>((cell->fg & 15) * 16 + (cell->bg & 15))];
      }
    }
    uses[static_cast<std::size_t>(kOutside.fg * 16 + kOutside.bg)] += COLS - column;
  }
  std::array<int, 256> byPair{};  // by curses foreground * 16 + background
  for (std::size_t dos = 0; dos < uses.size(); ++dos) {
    const int fg = static_cast<int>(dos / 16);
    const int bg = static_cast<int>(dos % 16);
    byPair[static_cast<std::size_t>(cursesColour(fg) * 16 + cursesColour(bg))] += uses[dos];
  }
  const auto best =
      static_cast<int>(std::max_element(byPair.begin(), byPair.end()) - byPair.begin());
  const auto foreground = static_cast<short>(best / 16);
  const auto background = static_cast<short>(best % 16);
  if (foreground == zeroForeground_ && background == zeroBackground_) return;
  if (assume_default_colors(foreground, background) != OK) return;
  zeroForeground_ = foreground;
  zeroBackground_ = background;
  shapes_->clear();
  forgetShown();
}

// Where the band only moves up or down, moves what its terminal lines were
// given along with it, in curses' window too, so that only the lines coming
// into view are given anew; ncurses finds the scroll and sends it as one
// inside the terminal's scrolling region, leaving the pinned lines alone.
// The exposed lines are [exposedFirst, exposedEnd).
bool CursesRenderer::scrollTo(const Viewport& next, int& exposedFirst, int& exposedEnd) {
  Viewport unmoved = next;
  unmoved.rowOffset = viewport_.rowOffset;
  if (!(unmoved == viewport_)) return false;
  const int top = next.bandFirstLine();
  const int bandLines = next.bandLines();
  const int shift = next.rowOffset - viewport_.rowOffset;
  if (shift == 0 || std::abs(shift) >= bandLines) return false;
  // Only for the scroll: a window that may scroll would scroll when its
  // bottom right cell is written.
  scrollok(stdscr, TRUE);
  wsetscrreg(stdscr, top, top + bandLines - 1);
  const bool scrolled = wscrl(stdscr, shift) == OK;
  wsetscrreg(stdscr, 0, LINES - 1);
  scrollok(stdscr, FALSE);
  if (!scrolled) return false;
  const auto width = static_cast<std::ptrdiff_t>(COLS);
  const auto first = shown_.begin() + top * width;
  const auto last = first + bandLines * width;
  if (shift > 0) {
    std::copy(first + shift * width, last, first);
    exposedFirst = top + bandLines - shift;
  } else {
    std::copy_backward(first, last + shift * width, last);
    exposedFirst = top;
  }
  exposedEnd = exposedFirst + std::abs(shift);
  std::fill(shown_.begin() + exposedFirst * width, shown_.begin() + exposedEnd * width,
            kUnknownCell);
  return true;
}

void CursesRenderer::draw() {
  syncSize();
  const Viewport next =
      viewport_.follow(LINES, COLS, lastCursor_.row, lastCursor_.column, statusRowInUse_);
  int exposedFirst = 0;
  int exposedEnd = 0;
  if (!(next == viewport_) && !redrawAll_ && !scrollTo(next, exposedFirst, exposedEnd)) {
    redrawAll_ = true;
  }
  viewport_ = next;
  if (!redrawAll_) {
    int changed = 0;
    for (int line = 0; line < LINES; ++line) {
      const int row = viewport_.rowAt(line);
      if (row != 0 && dirtyRows_[static_cast<std::size_t>(row)]) ++changed;
    }
    // With most lines changed (a page change), most cells go to the terminal
    // anyway: the moment to choose pair 0 afresh, since a new pair 0 makes
    // ncurses send every cell drawn in it again. A key that edits or moves
    // the selection changes a line or two and keeps pair 0 as it is.
    if (changed * 2 > LINES) redrawAll_ = true;
  }
  if (redrawAll_ && colour_) choosePairZero();
  for (int line = 0; line < LINES; ++line) {
    const int row = viewport_.rowAt(line);
    if (redrawAll_ || (line >= exposedFirst && line < exposedEnd) ||
        (row != 0 && dirtyRows_[static_cast<std::size_t>(row)])) {
      drawTerminalLine(line, row);
    }
  }
  dirtyRows_.fill(false);
  redrawAll_ = false;
  const int visibility = lastCursor_.visible ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  const int cursorRow = std::clamp(lastCursor_.row, 1, kScreenRows);
  int line = viewport_.lineOf(cursorRow);
  if (line < 0) line = 0;
  const int column =
      std::clamp(lastCursor_.column - 1 - viewport_.columnOffsetOf(cursorRow), 0, COLS - 1);
  wmove(stdscr, line, column);
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace varnidex
