/*
 * Drives a program in a tmux pane and turns what tmux captures back into text or styled cells. The
 * constructor starts a detached session on its own socket, and the destructor kills that server.
 * In between, the methods build argument strings that tmux() hands to runCommand(), so each call
 * is a separate shell process and the socket path is the only state a pane keeps here. Keys are
 * sent without waiting for the program to react, which is why eventually() exists to poll the
 * result.
 */
#include "tests/terminal/tmux_pane.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <thread>

#include "screen/utf8.hpp"

namespace varnidex::testing {

namespace {

// A final newline adds no empty line, while blank lines in the middle are kept; empty text gives
// no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Applies the parameters of one "ESC [ ... m" to the current style.
void applySgr(const std::string& parameters, PaneCell& style) {
  std::vector<int> codes;
  std::string number;
  // The added ";" flushes the last number. Empty parameters thus become the single code 0, so "ESC
  // [ m" resets the style.
  for (const char c : parameters + ";") {
    if (c == ';' || c == ':') {
      codes.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else {
      number += c;
    }
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) style = PaneCell{};
    if (code == 1) style.bold = true;
    if (code == 22) style.bold = false;
    if (code == 5) style.blink = true;
    if (code == 25) style.blink = false;
    if (code == 7) style.reverse = true;
    if (code == 27) style.reverse = false;
    if (code >= 30 && code <= 37) style.fg = code - 30;
    // Bright colours follow the eight normal ones: 91 gives 9.
    if (code >= 90 && code <= 97) style.fg = code - 90 + 8;
    if (code >= 40 && code <= 47) style.bg = code - 40;
    if (code >= 100 && code <= 107) style.bg = code - 100 + 8;
    if (code == 39) style.fg = -1;
    if (code == 49) style.bg = -1;
    // In "38;5;208" the foreground becomes 208, and skipping two codes keeps the 5 from being read
    // as blink.
    if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? style.fg : style.bg) = codes[i + 2];
      i += 2;
    }
  }
}

// The style goes on from one line to the next, as tmux writes only changes.
std::vector<PaneCell> parseStyledLine(std::string_view line, PaneCell& style) {
  std::vector<PaneCell> cells;
  while (!line.empty()) {
    if (line.size() >= 2 && line[0] == '\033' && line[1] == '[') {
      // The sequence ends at its final letter. One without such a letter drops the rest of the
      // line; one ending in anything but m is skipped without effect.
      const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", 2);
      if (end == std::string_view::npos) break;
      if (line[end] == 'm') applySgr(std::string(line.substr(2, end - 2)), style);
      line.remove_prefix(end + 1);
      continue;
    }
    PaneCell cell = style;
    cell.ch.clear();
    utf8::append(cell.ch, utf8::next(line));
    cells.push_back(cell);
  }
  return cells;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: a'b becomes 'a'\''b'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string runCommand(const std::string& command, int* status) {
  std::string output;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  const int result = ::pclose(pipe);
  // A command ended by a signal has no exit status and reports -1, as a failed popen does.
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

bool tmuxAvailable(std::string& why) {
  int status = 0;
  runCommand("tmux -V >/dev/null 2>&1", &status);
  if (status == 0) return true;
  why = "tmux cannot be run: it is needed by the terminal tests (scripts/setup installs it)";
  return false;
}

TmuxPane::TmuxPane(int width, int height, const std::string& command, const std::string& term) {
  // The process id separates test processes running at once, the counter the panes within one
  // process.
  static std::atomic<int> counter{0};
  socket_ = "/tmp/varnidex-terminal-test-" + std::to_string(::getpid()) + "-" +
            std::to_string(counter++) + ".socket";
  // One command line: the options hold for the session it then starts.
  tmux("start-server \\; set-option -g default-terminal " + shellQuoted(term) +
       " \\; set-option -g status off" + " \\; new-session -d -x " + std::to_string(width) +
       " -y " + std::to_string(height) + " " + shellQuoted(command));
}

TmuxPane::~TmuxPane() {
  // The client reaches the server through the socket, so the file may go only afterwards.
  tmux("kill-server");
  ::unlink(socket_.c_str());
}

std::string TmuxPane::tmux(const std::string& arguments) const {
  // The empty configuration keeps the user's settings out, including numbering that would break
  // the target 0:0. Errors are discarded: a failed command just yields whatever output it had.
  return runCommand("tmux -S " + shellQuoted(socket_) + " -f /dev/null " + arguments +
                    " 2>/dev/null");
}

void TmuxPane::sendKeys(const std::vector<std::string>& keys) const {
  std::string arguments = "send-keys -t 0:0";
  for (const std::string& key : keys) arguments += " " + shellQuoted(key);
  tmux(arguments);
}

void TmuxPane::sendText(const std::string& text) const {
  // With -l, "Up" is typed as two letters instead of pressing the arrow key.
  tmux("send-keys -t 0:0 -l " + shellQuoted(text));
}

void TmuxPane::sendBytes(const std::string& hex) const {
  // Left unquoted so that the shell splits the pairs into one argument per byte.
  tmux("send-keys -t 0:0 -H " + hex);
}

void TmuxPane::resize(int width, int height) const {
  tmux("resize-window -t 0:0 -x " + std::to_string(width) + " -y " + std::to_string(height));
}

void TmuxPane::recordOutput(const std::string& path) const {
  // Quoted twice: the outer layer is for the shell started here, the inner one for the shell in
  // which tmux runs cat.
  tmux("pipe-pane -t 0:0 " + shellQuoted("cat >>" + shellQuoted(path)));
}

std::string TmuxPane::display(const std::string& format) const {
  std::string value = tmux("display-message -p -t 0:0 " + shellQuoted(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::vector<std::string> TmuxPane::lines() const {
  return splitLines(tmux("capture-pane -p -N -t 0:0"));
}

std::vector<std::vector<PaneCell>> TmuxPane::cells() const {
  std::vector<std::vector<PaneCell>> rows;
  // Declared outside the loop because a colour set on one line still holds on the next.
  PaneCell style;
  for (const std::string& line : splitLines(tmux("capture-pane -p -e -N -t 0:0"))) {
    rows.push_back(parseStyledLine(line, style));
  }
  return rows;
}

std::string TmuxPane::text() const {
  return tmux("capture-pane -p -t 0:0");
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before the clock, so the condition runs at least once even with a zero deadline.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace varnidex::testing
