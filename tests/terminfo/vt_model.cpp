/*
 * Replays terminal output on a grid of cells, so that a test can read what a user would have seen.
 * feed gathers bytes in pending_ until they make up a control byte, an escape sequence or a UTF-8
 * character, then hands it to control, escape, csi or print. These change the cursor, the current
 * attributes, the scroll region and the cells, which lie line by line in one vector. Positions
 * count from 0 here but from 1 in the sequences. Feeding goes on after a failure, so error() has
 * to be checked before the cells are relied on.
 */
#include "tests/terminfo/vt_model.hpp"

#include <algorithm>
#include <cwchar>

namespace varnidex::testing {

namespace {

std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char ch : bytes) {
    // ESC comes first, as the next branch would show it as ^[. The unsigned cast there keeps UTF-8
    // bytes, negative where char is signed, from passing for control bytes; 0x07 becomes ^G.
    if (ch == '\x1b') {
      text += "\\e";
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      text += "^" + std::string(1, static_cast<char>(ch + '@'));
    } else {
      text += ch;
    }
  }
  return text;
}

// A missing number is -1, and the end of the text ends a number too, so the result is never empty
// and csi may read p[0] unchecked: "5;;12" gives 5, -1, 12 and "" gives -1.
std::vector<int> parametersOf(std::string_view text) {
  std::vector<int> numbers;
  int number = -1;
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      number = (number < 0 ? 0 : number * 10) + (ch - '0');
    } else {
      numbers.push_back(number);
      number = -1;
    }
  }
  numbers.push_back(number);
  return numbers;
}

// The length of a UTF-8 sequence from its first byte; 0 for a byte that starts none.
std::size_t utf8Length(unsigned char first) {
  if (first < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 upwards would lie beyond
  // U+10FFFF.
  if (first >= 0xC2 && first < 0xE0) return 2;
  if (first >= 0xE0 && first < 0xF0) return 3;
  if (first >= 0xF0 && first < 0xF5) return 4;
  return 0;
}

}  // namespace

VtModel::VtModel(int lines, int columns, bool backColourErase)
    : lines_(lines),
      columns_(columns),
      bce_(backColourErase),
      cells_(static_cast<std::size_t>(lines * columns)),
      bottom_(lines - 1) {
  // What was on the terminal before: anything but what the program shows.
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    cells_[i].text = std::u32string(1, U'#');
    // Neighbouring cells differ in background, so an erase or a space that was left out shows up
    // in the colours as well.
    cells_[i].bg = static_cast<int>(i % 5);
  }
  attributes_.text = U" ";
}

void VtModel::fail(std::string_view what) {
  // The first failure is kept, since later ones may just follow from it.
  if (error_.empty()) error_ = "not understood: " + escaped(what);
}

// Used for erased cells and for lines scrolled in alike. Bold, blink, reverse and the foreground
// are never taken over, only the background and that only with bce.
VtCell VtModel::blank() const {
  VtCell erased;
  erased.text = U" ";
  if (bce_) erased.bg = attributes_.bg;
  return erased;
}

// Clamps to the whole screen, not to the scroll region, so the screen needs at least one line and
// one column. Any move, even to the same place, cancels a wrap that is due.
void VtModel::moveTo(int line, int column) {
  line_ = std::clamp(line, 0, lines_ - 1);
  column_ = std::clamp(column, 0, columns_ - 1);
  pendingWrap_ = false;
}

void VtModel::scrollUp(int count) {
  for (int i = 0; i < count; ++i) {
    // Copies from the top down, so that each line is read before it is overwritten; scrollDown has
    // to go the other way. Lines outside top_ to bottom_ stay as they are.
    for (int line = top_; line < bottom_; ++line) {
      std::copy_n(&cell(line + 1, 0), columns_, &cell(line, 0));
    }
    std::fill_n(&cell(bottom_, 0), columns_, blank());
  }
}

void VtModel::scrollDown(int count) {
  for (int i = 0; i < count; ++i) {
    for (int line = bottom_; line > top_; --line) {
      std::copy_n(&cell(line - 1, 0), columns_, &cell(line, 0));
    }
    std::fill_n(&cell(top_, 0), columns_, blank());
  }
}

void VtModel::lineFeed() {
  pendingWrap_ = false;
  // Only the bottom of the region scrolls. A cursor below the region moves down to the last line
  // of the screen and then stays there; the column is kept in each case.
  if (line_ == bottom_) {
    scrollUp(1);
  } else if (line_ < lines_ - 1) {
    ++line_;
  }
}

void VtModel::reverseIndex() {
  pendingWrap_ = false;
  if (line_ == top_) {
    scrollDown(1);
  } else if (line_ > 0) {
    --line_;
  }
}

void VtModel::print(char32_t ch) {
  // wcwidth goes by the current locale and gives -1 for what it cannot print, which fails below;
  // ASCII does not depend on it.
  const int width = ch < 0x80 ? 1 : wcwidth(static_cast<wchar_t>(ch));
  // After the last column is written the cursor stays on it, so the mark belongs to column_ itself
  // then, and to the cell before it otherwise.
  if (width == 0) {
    // A combining mark: over the character last written.
    const int column = pendingWrap_ ? column_ : column_ - 1;
    if (column < 0) return fail("a mark with no character before it");
    cell(line_, column).text += ch;
    return;
  }
  if (width != 1) return fail("a character of width " + std::to_string(width));
  // The wrap waits for the next character: on 80 columns the 80th leaves the cursor in column 79,
  // and the 81st goes to column 0 of the next line. So the bottom right cell can be filled without
  // scrolling. With autoWrap_ off, the last column is overwritten instead.
  if (pendingWrap_ && autoWrap_) {
    column_ = 0;
    lineFeed();
  }
  VtCell& written = cell(line_, column_);
  written = attributes_;
  written.text = std::u32string(1, ch);
  if (column_ + 1 < columns_) {
    ++column_;
    pendingWrap_ = false;
  } else {
    pendingWrap_ = true;
  }
}

void VtModel::control(char byte) {
  switch (byte) {
    case '\r':
      moveTo(line_, 0);
      break;
    case '\n':
      lineFeed();
      break;
    case '\b':
      moveTo(line_, column_ - 1);
      break;
    case '\x0f':  // shift in: the usual character set, as it is
    case '\0':    // padding
      break;
    default:
      fail(std::string(1, byte));
  }
}

void VtModel::escape(char final) {
  switch (final) {
    case 'M':
      reverseIndex();
      break;
    case 'D':
      lineFeed();
      break;
    case '7':
      // Only the position is kept, not the attributes or a wrap that is due.
      savedLine_ = line_;
      savedColumn_ = column_;
      break;
    case '8':
      moveTo(savedLine_, savedColumn_);
      break;
    case '=':
    case '>':
      break;
    default:
      fail(std::string("\x1b") + final);
  }
}

void VtModel::sgr(const std::vector<int>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // A missing number counts as 0, so "\e[m" resets like "\e[0m".
    const int p = std::max(parameters[i], 0);
    if (p == 0) {
      attributes_ = VtCell{};
      attributes_.text = U" ";
    } else if (p == 1) {
      attributes_.bold = true;
    } else if (p == 5) {
      attributes_.blink = true;
    } else if (p == 7) {
      attributes_.reverse = true;
    } else if (p >= 30 && p <= 37) {
      attributes_.fg = p - 30;
    } else if (p >= 40 && p <= 47) {
      attributes_.bg = p - 40;
    } else if (p >= 90 && p <= 97) {
      // The bright colours follow the first eight: 97 becomes 15.
      attributes_.fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      attributes_.bg = p - 100 + 8;
    } else if (p == 39) {
      attributes_.fg = -1;
    } else if (p == 49) {
      attributes_.bg = -1;
    } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
      (p == 38 ? attributes_.fg : attributes_.bg) = parameters[i + 2];
      // Skips the 5 and the colour number, which would otherwise be read as attributes of their
      // own: "38;5;196" sets fg to 196, and the 5 does not turn on blink.
      i += 2;
    } else {
      fail("SGR " + std::to_string(p));
    }
  }
}

void VtModel::csi(std::string_view sequence) {
  const char final = sequence.back();
  // Cuts off ESC and [ in front and the final byte behind: "\e[?25l" leaves "?25". feed passes at
  // least three bytes, so the length cannot go below 0.
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  const bool privateMode = !body.empty() && body[0] == '?';
  if (privateMode) body.remove_prefix(1);
  const std::vector<int> p = parametersOf(body);
  const auto first = [&](int otherwise) { return p[0] > 0 ? p[0] : otherwise; };
  const auto second = [&](int otherwise) { return p.size() > 1 && p[1] > 0 ? p[1] : otherwise; };
  if (privateMode) {
    if (final != 'h' && final != 'l' && final != 'c') return fail(sequence);
    const bool on = final == 'h';
    for (const int mode : p) {
      if (final == 'c') continue;  // the Linux console's cursor shapes
      if (mode == 1049) {
        // There is one grid for both screens: entering blanks it, leaving changes the flag and
        // keeps the cells.
        alternate_ = on;
        if (on) {
          for (VtCell& c : cells_) c = blank();
        }
      } else if (mode == 25) {
        cursorVisible_ = on;
      } else if (mode == 7) {
        autoWrap_ = on;
      } else if (mode != 1 && mode != 12) {
        return fail(sequence);
      }
    }
    return;
  }
  switch (final) {
    case 'H':
      moveTo(first(1) - 1, second(1) - 1);
      break;
    case 'd':
      moveTo(first(1) - 1, column_);
      break;
    case 'G':
      moveTo(line_, first(1) - 1);
      break;
    case 'A':
      moveTo(line_ - first(1), column_);
      break;
    case 'B':
      moveTo(line_ + first(1), column_);
      break;
    case 'C':
      moveTo(line_, column_ + first(1));
      break;
    case 'D':
      moveTo(line_, column_ - first(1));
      break;
    case 'K': {
      const int mode = std::max(p[0], 0);
      const int from = mode == 0 ? column_ : 0;
      // The cell under the cursor is erased in both partial modes: in column 5 of 80, mode 0
      // clears 5 to 79 and mode 1 clears 0 to 5.
      const int to = mode == 1 ? column_ + 1 : columns_;
      std::fill(&cell(line_, 0) + from, &cell(line_, 0) + to, blank());
      break;
    }
    case 'J': {
      const int mode = std::max(p[0], 0);
      if (mode == 2) {
        for (VtCell& c : cells_) c = blank();
      } else if (mode == 0) {
        // Cells lie line by line, so one range covers the rest of this line and the lines below
        // it.
        std::fill(cells_.begin() + line_ * columns_ + column_, cells_.end(), blank());
      } else {
        fail(sequence);
      }
      break;
    }
    case 'X':
      // Stops at the end of the line, as the next cell in the vector belongs to the line below.
      std::fill_n(&cell(line_, column_), std::min(first(1), columns_ - column_), blank());
      break;
    case 'r':
      top_ = first(1) - 1;
      bottom_ = second(lines_) - 1;
      // A region needs two lines or more and must fit on the screen, else the whole screen is
      // used. On 25 lines "\e[2;24r" gives top_ 1 and bottom_ 23.
      if (top_ >= bottom_ || bottom_ >= lines_) {
        top_ = 0;
        bottom_ = lines_ - 1;
      }
      moveTo(0, 0);
      break;
    case 'S':
      scrollUp(first(1));
      break;
    case 'T':
      scrollDown(first(1));
      break;
    case 'm':
      sgr(p);
      break;
    case 't':  // window title stack
      break;
    case 'h':
    case 'l':
      // 34: the cursor's visibility in screen's and tmux's entries.
      if (body != "34") fail(sequence);
      break;
    default:
      fail(sequence);
  }
}

void VtModel::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    // pending_ outlives the call, so a sequence or character may be split between two calls.
    pending_ += byte;
    const auto lead = static_cast<unsigned char>(pending_[0]);
    if (pending_[0] == '\x1b') {
      if (pending_.size() == 1) continue;
      if (pending_[1] == '[') {
        const auto last = static_cast<unsigned char>(pending_.back());
        // The [ is itself in the range of final bytes, so the size test keeps it from ending the
        // sequence at once.
        if (pending_.size() > 2 && last >= 0x40 && last <= 0x7E) {
          csi(pending_);
          pending_.clear();
        } else if (pending_.size() > 40) {
          // Gives up after 41 bytes, so that a sequence without an end does not swallow the rest
          // of the output.
          fail(pending_);
          pending_.clear();
        }
      } else if (pending_[1] == '(') {
        if (pending_.size() == 3) {
          if (pending_[2] != 'B') fail(pending_);
          pending_.clear();
        }
      } else {
        escape(pending_[1]);
        pending_.clear();
      }
      continue;
    }
    if (lead < 0x20 || lead == 0x7F) {
      control(pending_[0]);
      pending_.clear();
      continue;
    }
    const std::size_t length = utf8Length(lead);
    if (length == 0) {
      fail(pending_);
      pending_.clear();
      continue;
    }
    if (pending_.size() < length) continue;
    // The mask keeps the payload bits of the first byte, 0x1F for two bytes, and each further byte
    // adds six: C3 A9 gives 3, then 3 << 6 | 0x29, which is U+00E9.
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      ch = ch << 6 | (static_cast<unsigned char>(pending_[i]) & 0x3F);
    }
    pending_.clear();
    print(ch);
  }
}

}  // namespace varnidex::testing
