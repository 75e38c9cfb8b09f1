// TerminfoTerminal: the Terminal of a real terminal, drawn with the strings of
// its terminfo description and read byte by byte from standard input.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace varnidex {

class TerminfoTerminal final : public Terminal {
 public:
  TerminfoTerminal();
  ~TerminfoTerminal() override;
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  // Whether standard input and output are a terminal this can drive; where
  // not, why holds one line saying so. Writes nothing to the terminal.
  static bool usable(std::string& why);

  bool begin() override;
  void end() override;
  void present(const Grid& grid, const CursorState& cursor, bool statusShown) override;
  int columnCount() const override;
  // Also handles, without delivering them: Ctrl-L (repaint), resizes, Ctrl-Z
  // (suspend, then repaint on resume), and the signals and the hang-up that
  // end the program (the terminal is restored, then the program dies by it).
  KeyBytes readKey() override;
  void writeOutside(std::string_view text) override;
  void flushAtExit(int status) override;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace varnidex
