// TmuxPane: a command run in a pane of a private tmux server, and the pane
// read back as the terminal emulator shows it (characters, colours, cursor).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace varnidex::testing {

// One character cell of the pane; colours -1 are the terminal's defaults.
struct PaneCell {
  std::string ch = " ";
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// Text quoted for sh.
std::string shellQuoted(const std::string& text);
// Runs a shell command; its standard output, and its exit status in status.
std::string runCommand(const std::string& command, int* status = nullptr);
// Whether tmux can be run; where not, the test should fail with this reason.
bool tmuxAvailable(std::string& why);

class TmuxPane {
 public:
  // Starts command (run by sh) in a pane of width x height columns and lines,
  // whose TERM is term.
  TmuxPane(int width, int height, const std::string& command,
           const std::string& term = "tmux-256color");
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Key names as send-keys takes them (Up, F10, M-x, Escape), sent together.
  void sendKeys(const std::vector<std::string>& keys) const;
  // Text typed as it is (a carriage return for Enter).
  void sendText(const std::string& text) const;
  // Raw bytes given as hex pairs ("1b 5b 41"), sent together.
  void sendBytes(const std::string& hex) const;
  void resize(int width, int height) const;
  // From now on, appends what the program writes to the pane to a file.
  void recordOutput(const std::string& path) const;
  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string display(const std::string& format) const;
  int cursorX() const { return std::stoi(display("#{cursor_x}")); }
  int cursorY() const { return std::stoi(display("#{cursor_y}")); }
  bool alternateOn() const { return display("#{alternate_on}") == "1"; }
  // The visible lines, trailing blanks kept.
  std::vector<std::string> lines() const;
  // The visible lines as cells with their colours and attributes.
  std::vector<std::vector<PaneCell>> cells() const;
  // The pane's text lines, all joined by newlines.
  std::string text() const;

 private:
  std::string tmux(const std::string& arguments) const;
  std::string socket_;
};

// Polls condition every 20 ms until it holds or the deadline passes.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace varnidex::testing
