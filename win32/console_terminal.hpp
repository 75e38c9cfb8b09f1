// ConsoleTerminal: the Terminal of a Windows console, drawn into a screen
// buffer of the program's own and read as console input records.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace varnidex {

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal();
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // Whether standard input and output are a console; where not, why holds
  // one line saying so.
  static bool usable(std::string& why);

  // Shows a screen buffer of the program's own, 80x50 where the console
  // allows it, and catches Ctrl-C, Ctrl-Break and the closing of the window.
  bool begin() override;
  // Shows the user's screen buffer again, as it was.
  void end() override;
  // Writes the rows that changed and places and shapes the cursor.
  void present(const Grid& grid, const CursorState& cursor, bool statusShown) override;
  // The width of the program's screen buffer, at most 80.
  int columnCount() const override;
  // Also handles, without delivering them: Ctrl-L and size changes (the
  // screen is shown again), and Ctrl-C, Ctrl-Break or the closing of the
  // window, which end the program without saving once the console is
  // restored: ProgramEnded carries their status out to main.
  KeyBytes readKey() override;
  void writeOutside(std::string_view text) override;
  void flushAtExit(int status) override;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace varnidex
