// TmuxSession: a program running in a pane of a private tmux server, driven
// and read the way a user at that terminal would (keys, resizes, the screen
// with its colours and cursor).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.hpp"

namespace varnidex::support {

// Whether a tmux client can be run at all.
bool tmuxAvailable();

// Calls condition until it holds or the deadline passes; false on time-out.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// The visible cursor of a pane, 1-based like the editor's screen.
struct PaneCursor {
  int column = 0;
  int row = 0;
  bool visible = false;
};

// The colours and boldness of one cell as the terminal shows it.
// Colours are 0..255, or -1 for the terminal's default.
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The styles of the cells of `capture-pane -e` output, line by line. A line
// starts in the style the line before it ended in.
std::vector<std::vector<CellStyle>> parseStyledLines(const std::vector<std::string>& lines);

class TmuxSession {
 public:
  // Starts a server of its own with one pane of columns x rows that runs
  // command in directory, with term as its TERM. The pane stays after the
  // command ends.
  TmuxSession(const std::vector<std::string>& command, int columns, int rows,
              const std::string& directory, const std::string& term = "tmux-256color");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux knows them: Up, Down, PgDn, F10, Escape, Enter, BSpace, C-c...
  void keys(const std::vector<std::string>& names) const;
  // Text typed as it is.
  void type(std::string_view text) const;
  // Raw bytes given as hex pairs ("1b 5b 41"), sent together.
  void bytes(std::string_view hex) const;
  void resize(int columns, int rows);
  // From now on, appends what the program writes to the pane to a file.
  void recordOutput(const std::string& path) const;

  // The visible lines of the pane, trailing blanks cut by tmux.
  std::vector<std::string> lines() const;
  // One visible line, 1-based, padded with blanks to the pane's width in characters.
  std::string line(int row) const;
  // The styles of the visible cells, line by line.
  std::vector<std::vector<CellStyle>> styles() const;
  // The visible lines joined by newlines, as tmux prints them.
  std::string text() const;
  // Everything the pane holds, its history included.
  std::string everything() const;
  PaneCursor cursor() const;
  // A tmux format such as #{alternate_on}, expanded for the pane.
  std::string format(std::string_view text) const;

  // The pane as text with the cursor, for failure messages.
  std::string describe() const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  std::string tmux(std::vector<std::string> args) const;

  std::string socket_;
  std::string socketPath_;
  int columns_;
  int rows_;
};

}  // namespace varnidex::support
