/*
 * Runs a command in a pane of a tmux server with a socket of its own, and turns each action or
 * question into a run of the tmux client. The private method tmux adds the socket and an empty
 * configuration and throws when the client fails; the other members build on it. No screen
 * contents are kept, so each query captures the pane afresh. For colours, the captured lines pass
 * through parseStyledLines, which carries one CellStyle through all of them while applySgr updates
 * it.
 */
#include "tests/support/tmux_session.hpp"

#include <unistd.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace varnidex::support {

namespace {

constexpr const char* kSession = "test";

// The newline at the end of the text opens no further line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

void applySgr(std::string_view parameters, CellStyle& style);

// Reads one line's cells, starting in style and leaving style as the line ends.
std::vector<CellStyle> parseStyledLine(std::string_view line, CellStyle& style) {
  std::vector<CellStyle> cells;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // The first of these letters ends the sequence. Only m changes the style; the others are
      // skipped and make no cell, and a sequence without an end stops the line.
      const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string_view::npos) break;
      if (line[end] == 'm') applySgr(line.substr(i + 2, end - i - 2), style);
      i = end + 1;
      continue;
    }
    // One cell per character: UTF-8 continuation bytes belong to the cell before.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) cells.push_back(style);
    ++i;
  }
  return cells;
}

void applySgr(std::string_view parameters, CellStyle& style) {
  std::vector<int> params;
  std::string number;
  // The added semicolon closes the last number. An empty parameter counts as 0, so a bare ESC[m
  // gives {0} and resets the style, and "1;;31" gives {1, 0, 31}.
  for (const char c : std::string(parameters) + ";") {
    if (c >= '0' && c <= '9') {
      number += c;
    } else {
      params.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    }
  }
  for (std::size_t p = 0; p < params.size(); ++p) {
    const int v = params[p];
    if (v == 0) style = CellStyle{};
    if (v == 1) style.bold = true;
    if (v == 22) style.bold = false;
    if (v == 5) style.blink = true;
    if (v == 25) style.blink = false;
    if (v == 7) style.reverse = true;
    if (v == 27) style.reverse = false;
    if (v >= 30 && v <= 37) style.fg = v - 30;
    if (v == 39) style.fg = -1;
    if (v >= 40 && v <= 47) style.bg = v - 40;
    if (v == 49) style.bg = -1;
    // The bright colours follow the first eight: 91 becomes 9.
    if (v >= 90 && v <= 97) style.fg = v - 90 + 8;
    if (v >= 100 && v <= 107) style.bg = v - 100 + 8;
    // In "38;5;208" the foreground becomes 208, and p moves past both operands; otherwise the 5
    // would be read again as blink.
    if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
      (v == 38 ? style.fg : style.bg) = params[p + 2];
      p += 2;
    }
  }
}

}  // namespace

bool tmuxAvailable() {
  try {
    return runProgram({"tmux", "-V"}).status == 0;
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::vector<CellStyle>> parseStyledLines(const std::vector<std::string>& lines) {
  std::vector<std::vector<CellStyle>> result;
  CellStyle style;
  for (const std::string& text : lines) result.push_back(parseStyledLine(text, style));
  return result;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once even with a deadline of
    // zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TmuxSession::TmuxSession(const std::vector<std::string>& command, int columns, int rows,
                         const std::string& directory, const std::string& term)
    : columns_(columns), rows_(rows) {
  // With the process id, the counter keeps sockets apart between test processes and within one:
  // the second session of process 4711 uses varnidex-test-4711-2.
  static std::atomic<int> sessions{0};
  socket_ = "varnidex-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  // One client run carries all these commands, separated by the ";" words. The options come before
  // new-session so that they hold from the pane's start: a command that ends at once still leaves
  // its pane, and without a status line the pane has all the rows.
  std::vector<std::string> args = {
      "start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g",
      "status", "off", ";",
      // By default a terminal with 16 colours, so that bright colours are told apart from bold.
      "set-option", "-g", "default-terminal", term, ";", "new-session", "-d", "-s", kSession, "-x",
      std::to_string(columns), "-y", std::to_string(rows), "-c", directory, "--"};
  args.insert(args.end(), command.begin(), command.end());
  tmux(args);
  // Asked while the server is running, since the destructor needs the path after the server is
  // gone.
  socketPath_ = format("#{socket_path}");
}

TmuxSession::~TmuxSession() {
  try {
    // Calls runProgram directly, not tmux, so that a server that is already gone is no error.
    runProgram({"tmux", "-L", socket_, "-f", "/dev/null", "kill-server"});
  } catch (const std::exception&) {
  }
  // The server leaves its socket behind.
  if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

std::string TmuxSession::tmux(std::vector<std::string> args) const {
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  const Finished finished = runProgram(args);
  if (finished.status != 0) {
    std::string what = "tmux";
    // Starts at 5 to leave out the words inserted above, from "tmux" to "/dev/null".
    for (std::size_t i = 5; i < args.size(); ++i) what += " " + args[i];
    throw std::runtime_error(what + " failed: " + finished.err);
  }
  return finished.out;
}

void TmuxSession::keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args = {"send-keys", "-t", kSession};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxSession::type(std::string_view text) const {
  // With -l the text is not looked up as key names: "Enter" types five letters.
  tmux({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TmuxSession::bytes(std::string_view hex) const {
  std::vector<std::string> args = {"send-keys", "-t", kSession, "-H"};
  std::istringstream in{std::string(hex)};
  for (std::string pair; in >> pair;) args.push_back(pair);
  tmux(args);
}

void TmuxSession::resize(int columns, int rows) {
  // Throws on failure, so columns_ and rows_ change only when the pane did.
  tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
  columns_ = columns;
  rows_ = rows;
}

void TmuxSession::recordOutput(const std::string& path) const {
  // tmux hands this string to a shell, hence the quoting of the path.
  tmux({"pipe-pane", "-t", kSession, "cat >>" + shellQuoted(path)});
}

std::string TmuxSession::text() const {
  return tmux({"capture-pane", "-p", "-t", kSession});
}

std::vector<std::string> TmuxSession::lines() const {
  return splitLines(tmux({"capture-pane", "-p", "-t", kSession}));
}

std::string TmuxSession::line(int row) const {
  const std::vector<std::string> all = lines();
  // A row outside the capture becomes an empty string and is then padded to a full line of blanks.
  std::string text = row >= 1 && row <= static_cast<int>(all.size())
                         ? all[static_cast<std::size_t>(row - 1)]
                         : std::string();
  // Padded by characters, not bytes: UTF-8 continuation bytes take no column.
  std::size_t width = 0;
  for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  // The check also keeps the unsigned subtraction below from wrapping around.
  if (width < static_cast<std::size_t>(columns_)) {
    text.append(static_cast<std::size_t>(columns_) - width, ' ');
  }
  return text;
}

std::vector<std::vector<CellStyle>> TmuxSession::styles() const {
  // -N: blanks at the end of a line have colours too.
  return parseStyledLines(splitLines(tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession})));
}

std::string TmuxSession::everything() const {
  // "-S -" starts the capture at the beginning of the history.
  return tmux({"capture-pane", "-p", "-S", "-", "-t", kSession});
}

PaneCursor TmuxSession::cursor() const {
  std::istringstream in(format("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  PaneCursor cursor;
  int visible = 0;
  in >> cursor.column >> cursor.row >> visible;
  // tmux counts from 0, so "0 0 1" becomes column 1, row 1, visible.
  cursor.column += 1;
  cursor.row += 1;
  cursor.visible = visible == 1;
  return cursor;
}

std::string TmuxSession::format(std::string_view text) const {
  std::string out = tmux({"display-message", "-p", "-t", kSession, std::string(text)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxSession::describe() const {
  std::ostringstream out;
  // The cursor and the lines come from separate tmux runs, so they may differ in time while the
  // program is still drawing.
  const PaneCursor c = cursor();
  out << "pane (cursor at row " << c.row << ", column " << c.column
      << (c.visible ? ", visible" : ", hidden") << "):\n";
  int row = 0;
  for (const std::string& text : lines()) {
    ++row;
    out << (row < 10 ? " " : "") << row << "|" << text << "\n";
  }
  return out.str();
}

}  // namespace varnidex::support
