// TerminfoRenderer: shows the 80x50 grid and the cursor on a terminal by
// writing the terminal's own strings (from its terminfo description), sending
// only what differs from what the terminal shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/grid.hpp"
#include "terminal/terminal.hpp"
#include "terminal/viewport.hpp"

namespace varnidex {

// What the renderer needs of a terminal's description: its strings, those
// without parameters already padded, and how it behaves.
struct TerminalCapabilities {
  // With parameters, as the description holds them; empty where missing.
  std::string cursorAddress;    // cup (required)
  std::string columnAddress;    // hpa
  std::string rowAddress;       // vpa
  std::string scrollRegion;     // csr
  std::string scrollUpBy;       // indn
  std::string scrollDownBy;     // rin
  std::string foreground;       // setaf, or setf (its colours in the DOS order)
  std::string background;       // setab, or setb
  bool dosColourOrder = false;  // foreground and background are setf and setb
  int colours = 0;
  // Without parameters.
  std::string clear, clearToEnd, plainAttributes, bold, blink, reverse;
  std::string hideCursor, showCursor, alternateOn, alternateOff, keypadOn, keypadOff;
  std::string carriageReturn, left, up, down, scrollUp, scrollDown;
  std::string wrapOff, wrapOn;
  bool autoWrap = false;         // am
  bool lateWrap = false;         // xenl: a write in the last column waits to wrap
  bool backColourErase = false;  // bce

  // The current terminal's, from terminfo.
  static TerminalCapabilities current();
};

class TerminfoRenderer {
 public:
  TerminfoRenderer() = default;
  TerminfoRenderer(const TerminfoRenderer&) = delete;
  TerminfoRenderer& operator=(const TerminfoRenderer&) = delete;

  // With colours (if the terminal has them), and UTF-8 output or ASCII.
  void configure(const TerminalCapabilities& capabilities, bool colour, bool utf8);
  // Takes the grid and the cursor to show; draw shows them.
  void update(const Grid& grid, const CursorState& cursor, bool statusShown);
  // Writes what shows what update took on a terminal of this size.
  void draw(int lines, int columns);
  // Nothing on the terminal is known any more: the next draw clears it and
  // draws everything, as after a resize, Ctrl-L or a resume.
  void forget();
  // Writes what leaves the terminal as a shell expects it: plain attributes,
  // the cursor shown on the last line.
  void leave();
  // What is to be written to the terminal, which the caller empties.
  std::string& output() { return out_; }

 private:
  // How a cell shows: its colours in the terminal's numbers (-1: the
  // terminal's own) and its attributes.
  struct Attributes {
    std::int16_t fg = -1;
    std::int16_t bg = -1;
    std::uint8_t flags = 0;  // kBold | kBlink | kReverse
    bool operator==(const Attributes&) const = default;
  };
  static constexpr std::uint8_t kBold = 1;
  static constexpr std::uint8_t kBlink = 2;
  static constexpr std::uint8_t kReverse = 4;

  const Attributes& attributesOf(const Cell& cell) const;
  Attributes makeAttributes(const Cell& cell) const;
  void setAttributes(const Attributes& wanted);
  bool erasesTo(const Cell& cell) const;
  void appendCharacter(const Cell& cell);
  void writeCell(int line, int column, const Cell& cell);
  void moveTo(int line, int column);
  void repaintAll();
  void chooseHome();
  void countWritten(const Cell& cell, int count);
  bool scrollBand(const Viewport& next);
  void drawLine(int line);
  // The cells a terminal line is to show.
  const Cell* wantedLine(int line);
  void writeRun(int line, int from, int to, const Cell* want);
  std::size_t rewriteCost(int line, int from, int to, std::size_t limit) const;

  TerminalCapabilities caps_;
  bool colour_ = false;
  bool utf8_ = false;
  // How each foreground, background and blink shows, made once.
  std::array<Attributes, 16 * 16 * 2> looks_{};

  Grid lastGrid_;
  // The version of each row of the grid last taken, whose cells lastGrid_ holds.
  std::array<std::uint64_t, kScreenRows> seenVersions_{};
  CursorState lastCursor_;
  bool statusRowInUse_ = false;
  std::array<bool, kScreenRows + 1> dirtyRows_{};
  bool clearAll_ = true;  // the terminal's content is not known: clear it first
  Viewport viewport_;
  int lines_ = 0;
  int columns_ = 0;
  std::vector<Cell> shown_;  // what each terminal cell shows, a line of them after another
  // Where in shown_ each terminal line's cells are: a scroll moves these, not the cells.
  std::vector<std::size_t> lineStart_;
  Cell* shownLine(int line) { return &shown_[lineStart_[static_cast<std::size_t>(line)]]; }
  // The colours of the cells written since the last choice of home_.
  std::array<int, 16 * 16 * 2> written_{};
  std::vector<bool> lineChanged_;

  // Where the terminal's cursor is (-1: not known) and in what it writes.
  int cursorLine_ = -1;
  int cursorColumn_ = -1;
  Attributes current_;
  bool attributesKnown_ = false;
  // What the terminal is left in after each draw: the colours most cells
  // have, so that a key that changes a cell or two seldom sends colours.
  Attributes home_;
  bool homeKnown_ = false;
  int cursorVisible_ = -1;

  // A parameterised string formatted once for each value it is used with:
  // formatting (tiparm) costs far more than finding it again.
  class Formatted {
   public:
    void reset(std::size_t values);
    std::string_view get(std::size_t value, const std::string& capability, int first,
                         int second = 0);

   private:
    std::vector<std::uint32_t> where_;  // offset << 8 | length; 0: not made yet
    std::string bytes_;
    std::string unkept_;
  };
  Formatted cursorAddresses_;  // by line * columns + column
  Formatted columnAddresses_;
  Formatted rowAddresses_;
  Formatted foregrounds_;
  Formatted backgrounds_;
  Formatted regions_;         // by first line * lines + last line
  Formatted scrollsBy_;       // up by n at n, down by n at lines + n
  std::vector<Cell> wanted_;  // what the line being drawn is to show

  std::string out_;
};

}  // namespace varnidex
