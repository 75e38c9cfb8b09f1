// The state of a CursesTerminal: the curses screen, the renderer, and the
// input side (key parser, Esc wait, signal relay). Private to this folder.
#pragma once

#include <chrono>

#include "curses/curses_renderer.hpp"
#include "curses/curses_terminal.hpp"
#include "curses/signal_relay.hpp"
#include "terminal/key_parser.hpp"

struct screen;

namespace varnidex {

struct CursesTerminal::Session {
  using Clock = std::chrono::steady_clock;

  struct screen* curses = nullptr;
  bool active = false;
  CursesRenderer renderer;

  KeyParser parser;  // with the Esc wait ESCDELAY asks for, once the session starts
  SignalRelay signals;

  // Session start and end (curses_session.cpp).
  bool begin();
  void end();
  // Input (curses_input.cpp).
  void learnTerminalKeys();
  KeyBytes readKey();
  // Signals (curses_signals.cpp).
  void handleSignals();
  void suspend();
  [[noreturn]] void dieBy(int signal);
};

}  // namespace varnidex
