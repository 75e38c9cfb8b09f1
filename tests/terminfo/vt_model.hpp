// VtModel: a small terminal emulator of exactly the strings the terminfo
// renderer may send to the terminal types it is tested with (ANSI and VT100
// sequences, UTF-8 text). A sequence it does not know is an error, not a guess.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnidex::testing {

struct VtCell {
  std::u32string text = U"X";  // the character and the marks drawn over it
  int fg = -1;                 // colour number, -1: the terminal's own
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class VtModel {
 public:
  // A terminal whose erase fills with the current background (bce) or its own.
  VtModel(int lines, int columns, bool backColourErase);

  void feed(std::string_view bytes);
  // The first sequence that was not understood, empty while there is none.
  const std::string& error() const { return error_; }

  const VtCell& at(int line, int column) const {
    return cells_[static_cast<std::size_t>(line * columns_ + column)];
  }
  int cursorLine() const { return line_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternate_; }

 private:
  VtCell& cell(int line, int column) {
    return cells_[static_cast<std::size_t>(line * columns_ + column)];
  }
  VtCell blank() const;
  void print(char32_t ch);
  void lineFeed();
  void reverseIndex();
  void scrollUp(int count);
  void scrollDown(int count);
  void control(char byte);
  void escape(char final);
  void csi(std::string_view sequence);
  void sgr(const std::vector<int>& parameters);
  void fail(std::string_view what);
  void moveTo(int line, int column);

  int lines_;
  int columns_;
  bool bce_;
  std::vector<VtCell> cells_;
  int line_ = 0;
  int column_ = 0;
  bool pendingWrap_ = false;
  bool autoWrap_ = true;
  int top_ = 0;
  int bottom_;
  VtCell attributes_;  // the colours and attributes written with
  bool cursorVisible_ = true;
  bool alternate_ = false;
  int savedLine_ = 0;
  int savedColumn_ = 0;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
  std::string error_;
};

}  // namespace varnidex::testing
