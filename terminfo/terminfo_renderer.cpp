// The renderer: which cells differ from what the terminal shows, and the
// cheapest strings that change them.
#include "terminfo/terminfo_renderer.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "terminfo/terminfo_api.hpp"

namespace varnidex {

namespace {

// The DOS colours Black..LightGray as the colour numbers of setaf and setab;
// setf and setb number them as DOS does.
constexpr std::array<std::int16_t, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

// The most lines and columns drawn on.
constexpr int kMostLines = 1000;
constexpr int kMostColumns = 1000;

// Outside the 80x50 screen the terminal is blank, black like the screen.
constexpr Cell kOutside{U' ', LightGray, Black, false};
// What no cell ever holds: marks a terminal cell whose content is not known.
constexpr Cell kUnknownCell{char32_t{0x110000}, 0, 0, false};

bool sameCells(const Cell* a, const Cell* b, std::size_t count) {
  // Equal bytes are equal cells; unequal bytes may differ only in padding.
  if (std::memcmp(a, b, sizeof(Cell) * count) == 0) return true;
  return std::equal(a, a + count, b);
}

// Eight bytes at a time: the character, the colours and the blink in one
// word with the padding byte after them masked out, then the marks.
static_assert(sizeof(Cell) == 20 && offsetof(Cell, blink) == 6 && offsetof(Cell, marks) == 8);
constexpr std::uint64_t kStyleBytes =
    std::endian::native == std::endian::little ? 0x00FF'FFFF'FFFF'FFFFull : ~0xFFull;

inline bool sameCell(const Cell& a, const Cell& b) {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  if (((x ^ y) & kStyleBytes) != 0) return false;
  std::memcpy(&x, a.marks.data(), sizeof x);
  std::memcpy(&y, b.marks.data(), sizeof y);
  return x == y && a.marks[2] == b.marks[2];
}

bool isBlank(const Cell& cell) {
  return cell.ch == U' ' && cell.marks[0] == 0;
}

// A cell that is one printable ASCII byte on any terminal.
bool isAsciiLetter(const Cell& cell) {
  return cell.ch >= 0x20 && cell.ch < 0x7F && cell.marks[0] == 0;
}

void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string stringOf(const char* capability) {
  const char* value = terminfo::string(capability);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

TerminalCapabilities TerminalCapabilities::current() {
  TerminalCapabilities caps;
  caps.cursorAddress = stringOf("cup");
  caps.columnAddress = stringOf("hpa");
  caps.rowAddress = stringOf("vpa");
  caps.scrollRegion = stringOf("csr");
  caps.scrollUpBy = stringOf("indn");
  caps.scrollDownBy = stringOf("rin");
  caps.foreground = stringOf("setaf");
  caps.background = stringOf("setab");
  if (caps.foreground.empty() || caps.background.empty()) {
    caps.foreground = stringOf("setf");
    caps.background = stringOf("setb");
    caps.dosColourOrder = true;
  }
  caps.colours = terminfo::number("colors");
  caps.clear = terminfo::plain("clear");
  caps.clearToEnd = terminfo::plain("el");
  caps.plainAttributes = terminfo::plain("sgr0");
  caps.bold = terminfo::plain("bold");
  caps.blink = terminfo::plain("blink");
  caps.reverse = terminfo::plain("rev");
  caps.hideCursor = terminfo::plain("civis");
  caps.showCursor = terminfo::plain("cnorm");
  caps.alternateOn = terminfo::plain("smcup");
  caps.alternateOff = terminfo::plain("rmcup");
  caps.keypadOn = terminfo::plain("smkx");
  caps.keypadOff = terminfo::plain("rmkx");
  caps.carriageReturn = terminfo::plain("cr");
  caps.left = terminfo::plain("cub1");
  caps.up = terminfo::plain("cuu1");
  caps.down = terminfo::plain("cud1");
  caps.scrollUp = terminfo::plain("ind");
  caps.scrollDown = terminfo::plain("ri");
  caps.wrapOff = terminfo::plain("rmam");
  caps.wrapOn = terminfo::plain("smam");
  caps.autoWrap = terminfo::flag("am");
  caps.lateWrap = terminfo::flag("xenl");
  caps.backColourErase = terminfo::flag("bce");
  return caps;
}

void TerminfoRenderer::Formatted::reset(std::size_t values) {
  where_.assign(values, 0);
  bytes_.clear();
}

std::string_view TerminfoRenderer::Formatted::get(std::size_t value, const std::string& capability,
                                                  int first, int second) {
  if (value >= where_.size()) where_.resize(value + 1, 0);
  std::uint32_t& where = where_[value];
  if (where == 0) {
    const std::string made = terminfo::format(capability.c_str(), first, second);
    if (made.size() > 0xFF || bytes_.size() >= 0xFFFFFF) {
      // Too long to keep (padding at a low speed): made again each time.
      unkept_ = made;
      return unkept_;
    }
    if (made.empty()) return {};
    where = static_cast<std::uint32_t>(bytes_.size() << 8 | made.size());
    bytes_ += made;
  }
  return std::string_view(bytes_).substr(where >> 8, where & 0xFF);
}

void TerminfoRenderer::configure(const TerminalCapabilities& capabilities, bool colour, bool utf8) {
  caps_ = capabilities;
  colour_ = colour && !caps_.foreground.empty() && !caps_.background.empty() && caps_.colours >= 8;
  utf8_ = utf8;
  homeKnown_ = false;
  for (std::size_t i = 0; i < looks_.size(); ++i) {
    looks_[i] = makeAttributes(Cell{U' ', static_cast<std::uint8_t>(i >> 5),
                                    static_cast<std::uint8_t>((i >> 1) & 15), (i & 1) != 0});
  }
  foregrounds_.reset(16);
  backgrounds_.reset(16);
  lines_ = 0;
  columns_ = 0;
  forget();
}

void TerminfoRenderer::update(const Grid& grid, const CursorState& cursor, bool statusShown) {
  for (int row = 1; row <= kScreenRows; ++row) {
    auto& seen = seenVersions_[static_cast<std::size_t>(row - 1)];
    if (grid.rowVersion(row) == seen) continue;
    seen = grid.rowVersion(row);
    const Cell* from = &grid.cell(row, 1);
    Cell* to = &lastGrid_.cell(row, 1);
    if (sameCells(from, to, kScreenColumns)) continue;
    std::copy_n(from, kScreenColumns, to);
    dirtyRows_[static_cast<std::size_t>(row)] = true;
  }
  statusRowInUse_ = statusShown;
  lastCursor_ = cursor;
}

void TerminfoRenderer::forget() {
  clearAll_ = true;
  cursorLine_ = -1;
  cursorColumn_ = -1;
  attributesKnown_ = false;
  cursorVisible_ = -1;
}

const TerminfoRenderer::Attributes& TerminfoRenderer::attributesOf(const Cell& cell) const {
  return looks_[static_cast<std::size_t>((cell.fg & 15) << 5 | (cell.bg & 15) << 1 |
                                         (cell.blink ? 1 : 0))];
}

TerminfoRenderer::Attributes TerminfoRenderer::makeAttributes(const Cell& cell) const {
  Attributes wanted;
  if (cell.blink) wanted.flags |= kBlink;
  const int fg = cell.fg & 15;
  const int bg = cell.bg & 15;
  if (colour_) {
    // Bright colours are colours 8-15 where the terminal has them, bold
    // otherwise (which brightens the letters, not the background).
    const bool sixteen = caps_.colours >= 16;
    const auto number = [&](int dos) {
      const std::int16_t base =
          caps_.dosColourOrder ? static_cast<std::int16_t>(dos & 7) : kAnsiColour[dos & 7];
      return static_cast<std::int16_t>(base + (dos >= 8 && sixteen ? 8 : 0));
    };
    wanted.fg = number(fg);
    wanted.bg = number(bg);
    if (fg >= 8 && !sixteen) wanted.flags |= kBold;
  } else if (bg != 0) {
    wanted.flags |= kReverse;
  }
  return wanted;
}

void TerminfoRenderer::setAttributes(const Attributes& wanted) {
  if (attributesKnown_ && current_ == wanted) return;
  // Attributes are turned off only all together, which also gives the
  // terminal its own colours back.
  if (!attributesKnown_ || (current_.flags & ~wanted.flags) != 0 ||
      (wanted.fg < 0 && current_.fg >= 0) || (wanted.bg < 0 && current_.bg >= 0)) {
    out_ += caps_.plainAttributes;
    current_ = Attributes{};
    attributesKnown_ = true;
  }
  const std::uint8_t added = wanted.flags & ~current_.flags;
  if ((added & kBold) != 0) out_ += caps_.bold;
  if ((added & kBlink) != 0) out_ += caps_.blink;
  if ((added & kReverse) != 0) out_ += caps_.reverse;
  if (wanted.fg != current_.fg && wanted.fg >= 0) {
    out_ += foregrounds_.get(static_cast<std::size_t>(wanted.fg), caps_.foreground, wanted.fg);
  }
  if (wanted.bg != current_.bg && wanted.bg >= 0) {
    out_ += backgrounds_.get(static_cast<std::size_t>(wanted.bg), caps_.background, wanted.bg);
  }
  current_ = wanted;
}

// Whether erasing with the cell's own attributes set leaves cells that show
// as it does: blank, in the background the terminal erases with.
bool TerminfoRenderer::erasesTo(const Cell& cell) const {
  if (!isBlank(cell)) return false;
  const Attributes look = attributesOf(cell);
  if ((look.flags & kReverse) != 0) return false;
  return caps_.backColourErase || look.bg < 0;
}

void TerminfoRenderer::appendCharacter(const Cell& cell) {
  const char32_t ch = cell.ch;
  if (ch < 0x80 && cell.marks[0] == 0) {
    out_.push_back(ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch));
    return;
  }
  // A letter the terminal cannot show in one cell, or whose marks it cannot
  // draw over it, is one '?', as the same letter stored composed would be.
  const auto drawable = [&](char32_t c, int width) {
    return utf8_ && c <= 0x10FFFF && wcwidth(static_cast<wchar_t>(c)) == width;
  };
  bool whole = ch >= 0x80 ? drawable(ch, 1) : ch >= 0x20 && ch != 0x7F;
  for (std::size_t i = 0; whole && i < kMarksPerCell && cell.marks[i] != 0; ++i) {
    whole = drawable(cell.marks[i], 0);
  }
  if (!whole) {
    out_.push_back('?');
    return;
  }
  appendUtf8(out_, ch);
  for (std::size_t i = 0; i < kMarksPerCell && cell.marks[i] != 0; ++i) {
    appendUtf8(out_, cell.marks[i]);
  }
}

void TerminfoRenderer::writeCell(int line, int column, const Cell& cell) {
  const bool bottomRight = line == lines_ - 1 && column == columns_ - 1;
  // Where writing the last cell would scroll the terminal at once, it is
  // written with the wrap turned off; a terminal that cannot keeps it blank.
  const bool wrapAround = bottomRight && caps_.autoWrap && !caps_.lateWrap;
  if (wrapAround && caps_.wrapOff.empty()) return;
  if (line != cursorLine_ || column != cursorColumn_) moveTo(line, column);
  setAttributes(attributesOf(cell));
  if (wrapAround) out_ += caps_.wrapOff;
  appendCharacter(cell);
  if (wrapAround) out_ += caps_.wrapOn;
  shownLine(line)[column] = cell;
  countWritten(cell, 1);
  // In the last column the cursor waits to wrap, or wrapped: where it is
  // depends on the terminal, so the next move addresses it.
  if (column + 1 < columns_) {
    cursorColumn_ = column + 1;
  } else {
    cursorLine_ = -1;
    cursorColumn_ = -1;
  }
}

// What writing again the cells [from, to) of a line costs, where they are
// known, in the current attributes and one byte each; more than limit otherwise.
std::size_t TerminfoRenderer::rewriteCost(int line, int from, int to, std::size_t limit) const {
  const auto count = static_cast<std::size_t>(to - from);
  if (count > limit || !attributesKnown_) return limit + 1;
  const Cell* cell =
      &shown_[lineStart_[static_cast<std::size_t>(line)] + static_cast<std::size_t>(from)];
  for (std::size_t i = 0; i < count; ++i) {
    if (!isAsciiLetter(cell[i]) || !(attributesOf(cell[i]) == current_)) return limit + 1;
  }
  return count;
}

void TerminfoRenderer::moveTo(int line, int column) {
  if (line == cursorLine_ && column == cursorColumn_) return;
  const std::string_view address = cursorAddresses_.get(
      static_cast<std::size_t>(line * columns_ + column), caps_.cursorAddress, line, column);
  if (cursorLine_ < 0 || cursorColumn_ < 0) {
    out_ += address;
    cursorLine_ = line;
    cursorColumn_ = column;
    return;
  }
  constexpr std::size_t kNever = 0xFFFF;
  // Up or down first, the column kept; then along the line.
  enum class Vertical { None, Address, Down, Up } vertical = Vertical::None;
  std::size_t verticalCost = 0;
  const int lines = line - cursorLine_;
  if (lines != 0) {
    verticalCost = kNever;
    if (!caps_.rowAddress.empty()) {
      verticalCost =
          rowAddresses_.get(static_cast<std::size_t>(line), caps_.rowAddress, line).size();
      vertical = Vertical::Address;
    }
    const std::string& step = lines > 0 ? caps_.down : caps_.up;
    const auto steps = static_cast<std::size_t>(std::abs(lines));
    if (!step.empty() && steps * step.size() < verticalCost) {
      verticalCost = steps * step.size();
      vertical = lines > 0 ? Vertical::Down : Vertical::Up;
    }
  }
  enum class Along { None, Address, Left, Rewrite, Return, ReturnRewrite } along = Along::None;
  std::size_t alongCost = 0;
  const int columns = column - cursorColumn_;
  if (columns != 0) {
    alongCost = kNever;
    if (!caps_.columnAddress.empty()) {
      alongCost =
          columnAddresses_.get(static_cast<std::size_t>(column), caps_.columnAddress, column)
              .size();
      along = Along::Address;
    }
    if (columns < 0 && !caps_.left.empty() &&
        static_cast<std::size_t>(-columns) * caps_.left.size() < alongCost) {
      alongCost = static_cast<std::size_t>(-columns) * caps_.left.size();
      along = Along::Left;
    }
    if (columns > 0) {
      const std::size_t cost = rewriteCost(line, cursorColumn_, column, alongCost);
      if (cost < alongCost) {
        alongCost = cost;
        along = Along::Rewrite;
      }
    }
    if (!caps_.carriageReturn.empty() && caps_.carriageReturn.size() < alongCost) {
      if (column == 0) {
        alongCost = caps_.carriageReturn.size();
        along = Along::Return;
      } else {
        const std::size_t limit = alongCost - caps_.carriageReturn.size();
        const std::size_t cost = rewriteCost(line, 0, column, limit);
        if (cost < limit) {
          alongCost = caps_.carriageReturn.size() + cost;
          along = Along::ReturnRewrite;
        }
      }
    }
  }
  if (verticalCost + alongCost >= address.size()) {
    out_ += address;
  } else {
    switch (vertical) {
      case Vertical::None:
        break;
      case Vertical::Address:
        out_ += rowAddresses_.get(static_cast<std::size_t>(line), caps_.rowAddress, line);
        break;
      case Vertical::Down:
      case Vertical::Up:
        for (int i = 0; i < std::abs(lines); ++i) out_ += lines > 0 ? caps_.down : caps_.up;
        break;
    }
    const Cell* cells = shownLine(line);
    switch (along) {
      case Along::None:
        break;
      case Along::Address:
        out_ += columnAddresses_.get(static_cast<std::size_t>(column), caps_.columnAddress, column);
        break;
      case Along::Left:
        for (int i = 0; i < -columns; ++i) out_ += caps_.left;
        break;
      case Along::Rewrite:
        for (int i = cursorColumn_; i < column; ++i) out_.push_back(static_cast<char>(cells[i].ch));
        break;
      case Along::Return:
      case Along::ReturnRewrite:
        out_ += caps_.carriageReturn;
        for (int i = 0; i < column; ++i) out_.push_back(static_cast<char>(cells[i].ch));
        break;
    }
  }
  cursorLine_ = line;
  cursorColumn_ = column;
}

void TerminfoRenderer::countWritten(const Cell& cell, int count) {
  written_[static_cast<std::size_t>((cell.fg & 15) << 5 | (cell.bg & 15) << 1 |
                                    (cell.blink ? 1 : 0))] += count;
}

void TerminfoRenderer::chooseHome() {
  const auto most =
      static_cast<int>(std::max_element(written_.begin(), written_.end()) - written_.begin());
  if (written_[static_cast<std::size_t>(most)] == 0) return;
  home_ = attributesOf(Cell{U' ', static_cast<std::uint8_t>(most >> 5),
                            static_cast<std::uint8_t>((most >> 1) & 15), (most & 1) != 0});
  homeKnown_ = true;
}

// Clears the terminal, in the background most of the blanks to be shown have
// where the clear takes the current one.
void TerminfoRenderer::repaintAll() {
  std::array<int, 16 * 16 * 2> uses{};  // blanks by foreground, background and blink
  for (int line = 0; line < lines_; ++line) {
    const Cell* want = wantedLine(line);
    for (const Cell* cell = want; cell != want + columns_; ++cell) {
      if (!isBlank(*cell)) continue;
      ++uses[static_cast<std::size_t>((cell->fg & 15) << 5 | (cell->bg & 15) << 1 |
                                      (cell->blink ? 1 : 0))];
    }
  }
  const auto most = static_cast<int>(std::max_element(uses.begin(), uses.end()) - uses.begin());
  const Cell blank{U' ', static_cast<std::uint8_t>(most >> 5),
                   static_cast<std::uint8_t>((most >> 1) & 15), (most & 1) != 0};
  attributesKnown_ = false;
  setAttributes(attributesOf(blank));
  const std::size_t cells = static_cast<std::size_t>(lines_) * static_cast<std::size_t>(columns_);
  if (!caps_.clear.empty()) {
    out_ += caps_.clear;
    const bool erased = erasesTo(blank);
    shown_.assign(cells, erased ? blank : kUnknownCell);
    if (erased) countWritten(blank, static_cast<int>(cells));
    // The clear leaves the cursor at the top left.
    cursorLine_ = 0;
    cursorColumn_ = 0;
  } else {
    shown_.assign(cells, kUnknownCell);
  }
  for (std::size_t line = 0; line < lineStart_.size(); ++line) {
    lineStart_[line] = line * static_cast<std::size_t>(columns_);
  }
}

// Where the band only moves up or down, scrolls it inside a scrolling region
// of its lines, so that only the lines coming into view are written; the
// pinned lines stay as they are.
bool TerminfoRenderer::scrollBand(const Viewport& next) {
  Viewport unmoved = next;
  unmoved.rowOffset = viewport_.rowOffset;
  if (!(unmoved == viewport_) || caps_.scrollRegion.empty()) return false;
  const int top = next.bandFirstLine();
  const int bandLines = next.bandLines();
  const int shift = next.rowOffset - viewport_.rowOffset;
  if (shift == 0 || std::abs(shift) >= bandLines) return false;
  const int count = std::abs(shift);
  const std::string& step = shift > 0 ? caps_.scrollUp : caps_.scrollDown;
  const std::string& by = shift > 0 ? caps_.scrollUpBy : caps_.scrollDownBy;
  if (step.empty() && by.empty()) return false;
  const int bottom = top + bandLines - 1;
  out_ += regions_.get(static_cast<std::size_t>(top * lines_ + bottom), caps_.scrollRegion, top,
                       bottom);
  // Setting the region moves the cursor, to the top left on most terminals.
  cursorLine_ = -1;
  moveTo(shift > 0 ? bottom : top, 0);
  const std::string_view many =
      by.empty()
          ? std::string_view()
          : scrollsBy_.get(static_cast<std::size_t>(shift > 0 ? count : lines_ + count), by, count);
  if (!many.empty() &&
      (step.empty() || many.size() < step.size() * static_cast<std::size_t>(count))) {
    out_ += many;
  } else {
    for (int i = 0; i < count; ++i) out_ += step;
  }
  out_ += regions_.get(static_cast<std::size_t>(lines_ - 1), caps_.scrollRegion, 0, lines_ - 1);
  cursorLine_ = -1;
  cursorColumn_ = -1;
  const auto first = lineStart_.begin() + top;
  const auto last = first + bandLines;
  std::rotate(first, shift > 0 ? first + count : last - count, last);
  const int exposedFirst = shift > 0 ? top + bandLines - count : top;
  // The lines scrolled in are blank, in a background that depends on the
  // terminal: written whole.
  for (int line = exposedFirst; line < exposedFirst + count; ++line) {
    std::fill_n(shownLine(line), columns_, kUnknownCell);
  }
  for (int line = exposedFirst; line < exposedFirst + count; ++line) {
    lineChanged_[static_cast<std::size_t>(line)] = true;
  }
  return true;
}

const Cell* TerminfoRenderer::wantedLine(int line) {
  const Grid& grid = lastGrid_;
  const int row = viewport_.rowAt(line);
  const int offset = row != 0 ? viewport_.columnOffsetOf(row) : 0;
  const int visible = row != 0 ? std::clamp(kScreenColumns - offset, 0, columns_) : 0;
  // A row as wide as the terminal is shown as it stands in the grid.
  if (visible == columns_) return &grid.cell(row, offset + 1);
  wanted_.resize(static_cast<std::size_t>(columns_));
  if (visible > 0) std::copy_n(&grid.cell(row, offset + 1), visible, wanted_.begin());
  std::fill(wanted_.begin() + visible, wanted_.end(), kOutside);
  return wanted_.data();
}

// Writes the cells of a terminal line that differ from what it shows: runs of
// them, with the cursor moved between them as cheaply as it goes (which may
// be writing again what is there), and the line's end erased where that is
// cheaper than writing its blanks.
void TerminfoRenderer::drawLine(int line) {
  const Cell* want = wantedLine(line);
  Cell* have = shownLine(line);
  const auto width = static_cast<std::size_t>(columns_);
  if (sameCells(have, want, width)) return;
  int end = columns_;
  const Cell& last = want[columns_ - 1];
  if (!caps_.clearToEnd.empty() && erasesTo(last)) {
    int tail = columns_ - 1;
    while (tail > 0 && sameCell(want[tail - 1], last)) --tail;
    // Writing costs a byte a cell at least, the erase its string and perhaps
    // a change of colours.
    const std::size_t worth = caps_.clearToEnd.size() + 2;
    std::size_t changed = 0;
    for (int column = tail; column < columns_ && changed <= worth; ++column) {
      if (!sameCell(have[column], want[column])) ++changed;
    }
    if (changed > worth) end = tail;
  }
  for (int column = 0; column < end;) {
    if (sameCell(have[column], want[column])) {
      ++column;
      continue;
    }
    int runEnd = column + 1;
    while (runEnd < end && !sameCell(have[runEnd], want[runEnd])) ++runEnd;
    writeRun(line, column, runEnd, want);
    column = runEnd;
  }
  if (end < columns_) {
    moveTo(line, end);
    setAttributes(attributesOf(last));
    out_ += caps_.clearToEnd;
    std::fill(have + end, have + columns_, last);
    countWritten(last, columns_ - end);
  }
}

// Writes the cells [from, to) of a line, which all differ from what it shows:
// one move, then the letters, with the attributes changed where they change.
void TerminfoRenderer::writeRun(int line, int from, int to, const Cell* want) {
  if (to == columns_ && line == lines_ - 1 && caps_.autoWrap && !caps_.lateWrap) {
    writeCell(line, to - 1, want[to - 1]);
    if (--to == from) return;
  }
  if (line != cursorLine_ || from != cursorColumn_) moveTo(line, from);
  Cell* have = shownLine(line);
  std::array<char, kScreenColumns> letters;  // ASCII ones not yet added to out_
  std::size_t pending = 0;
  const auto addPending = [&] {
    out_.append(letters.data(), pending);
    pending = 0;
  };
  // The cells of one style, counted together: [styleStart, column) in style.
  const Cell* style = nullptr;
  int styleStart = from;
  for (int column = from; column < to; ++column) {
    const Cell& cell = want[column];
    if (style == nullptr || cell.fg != style->fg || cell.bg != style->bg ||
        cell.blink != style->blink) {
      if (style != nullptr) countWritten(*style, column - styleStart);
      style = &cell;
      styleStart = column;
      const Attributes& look = attributesOf(cell);
      if (!attributesKnown_ || !(look == current_)) {
        addPending();
        setAttributes(look);
      }
    }
    if (cell.ch >= 0x20 && cell.ch < 0x7F && cell.marks[0] == 0) {
      letters[pending++] = static_cast<char>(cell.ch);
      if (pending == letters.size()) addPending();
    } else {
      addPending();
      appendCharacter(cell);
    }
    have[column] = cell;
  }
  if (style != nullptr) countWritten(*style, to - styleStart);
  addPending();
  // In the last column the cursor waits to wrap, or wrapped: where it is
  // depends on the terminal, so the next move addresses it.
  if (to < columns_) {
    cursorColumn_ = to;
  } else {
    cursorLine_ = -1;
    cursorColumn_ = -1;
  }
}

void TerminfoRenderer::leave() {
  out_ += caps_.plainAttributes;
  out_ += caps_.showCursor;
  if (lines_ > 0) {
    out_ += cursorAddresses_.get(static_cast<std::size_t>((lines_ - 1) * columns_),
                                 caps_.cursorAddress, lines_ - 1, 0);
  }
  forget();
}

void TerminfoRenderer::draw(int lines, int columns) {
  // Beyond the screen a terminal is blank: what lies past a thousand lines
  // or columns is left to the clear.
  lines = std::clamp(lines, 1, kMostLines);
  columns = std::clamp(columns, 1, kMostColumns);
  if (lines != lines_ || columns != columns_) {
    lines_ = lines;
    columns_ = columns;
    const std::size_t cells = static_cast<std::size_t>(lines) * static_cast<std::size_t>(columns);
    cursorAddresses_.reset(cells);
    columnAddresses_.reset(static_cast<std::size_t>(columns));
    rowAddresses_.reset(static_cast<std::size_t>(lines));
    regions_.reset(0);
    scrollsBy_.reset(0);
    shown_.assign(cells, kUnknownCell);
    lineStart_.resize(static_cast<std::size_t>(lines));
    for (std::size_t line = 0; line < lineStart_.size(); ++line) {
      lineStart_[line] = line * static_cast<std::size_t>(columns);
    }
    clearAll_ = true;
  }
  lineChanged_.assign(static_cast<std::size_t>(lines_), false);
  const Viewport from = std::exchange(lastCursor_.fromTop, false) ? Viewport{} : viewport_;
  const Viewport next =
      from.follow(lines_, columns_, lastCursor_.row, lastCursor_.column, statusRowInUse_);
  bool all = clearAll_;
  if (!all && !(next == viewport_) && !scrollBand(next)) all = true;
  viewport_ = next;
  int changed = 0;
  for (int line = 0; line < lines_; ++line) {
    const int row = viewport_.rowAt(line);
    lineChanged_[static_cast<std::size_t>(line)] =
        all || lineChanged_[static_cast<std::size_t>(line)] ||
        (row != 0 && dirtyRows_[static_cast<std::size_t>(row)]);
    if (lineChanged_[static_cast<std::size_t>(line)]) ++changed;
  }
  written_.fill(0);
  if (clearAll_) repaintAll();
  for (int line = 0; line < lines_; ++line) {
    if (lineChanged_[static_cast<std::size_t>(line)]) drawLine(line);
  }
  // Most of the terminal drawn anew (a page change, a jump of the view): the
  // moment to choose the colours to come back to, those most cells written have.
  if (changed * 2 > lines_ || !homeKnown_) chooseHome();
  if (attributesKnown_) setAttributes(home_);
  dirtyRows_.fill(false);
  clearAll_ = false;
  const int visible = lastCursor_.visible ? 1 : 0;
  if (visible != cursorVisible_) {
    out_ += visible != 0 ? caps_.showCursor : caps_.hideCursor;
    cursorVisible_ = visible;
  }
  const int cursorRow = std::clamp(lastCursor_.row, 1, kScreenRows);
  const int line = std::max(viewport_.lineOf(cursorRow), 0);
  const int column =
      std::clamp(lastCursor_.column - 1 - viewport_.columnOffsetOf(cursorRow), 0, columns_ - 1);
  moveTo(line, column);
}

}  // namespace varnidex
