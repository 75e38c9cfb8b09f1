// The state of a TerminfoTerminal: the terminal's modes, the renderer, and
// the input side (key parser, Esc wait, signal relay). Private to this folder.
#pragma once

#include <termios.h>

#include <chrono>

#include "terminal/key_parser.hpp"
#include "terminfo/signal_relay.hpp"
#include "terminfo/terminfo_renderer.hpp"
#include "terminfo/terminfo_terminal.hpp"

namespace varnidex {

struct TerminfoTerminal::Session {
  using Clock = std::chrono::steady_clock;

  bool loaded = false;  // the terminal's description, the renderer and the keys are set up
  bool active = false;
  TerminalCapabilities capabilities;
  TerminfoRenderer renderer;
  termios shellModes{};    // as the session found the terminal
  termios programModes{};  // while it runs

  KeyParser parser;  // with the Esc wait ESCDELAY asks for, once the session starts
  SignalRelay signals;

  // Session start and end (terminfo_session.cpp).
  bool begin();
  void end();
  void enterProgramModes();
  // Draws what the renderer holds on the terminal at its size now.
  void draw();
  // Draws everything again, as after Ctrl-L, a resize or a resume.
  void repaint();
  // Sends what the renderer has gathered.
  void flush();
  // Input (terminfo_input.cpp).
  void learnTerminalKeys();
  KeyBytes readKey();
  // Signals (terminfo_signals.cpp).
  void handleSignals();
  void suspend();
  [[noreturn]] void dieBy(int signal);
};

}  // namespace varnidex
