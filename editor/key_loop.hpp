// The key loop: reads key bytes and dispatches them, moving the selection itself.
#pragma once

#include <array>
#include <cstdint>

namespace varnidex {

// What a key byte does in the key loop.
enum class KeyAction : std::uint8_t {
  None,
  TypeNumber,
  ToggleLine,
  StepUp,
  StepDown,
  Quit,
  SaveAndQuit,
  LineUp,
  LineDown,
  PageUp,
  PageDown,
};

// A range of key bytes and their action. The scan codes of the extended keys
// equal capital letters, which therefore act the same: 'D' saves like F10.
struct KeyBinding {
  std::uint8_t first;
  std::uint8_t last;
  KeyAction action;
  const char* keys;  // the keys that send these bytes
};

inline constexpr std::array kKeyBindings{
    KeyBinding{8, 8, KeyAction::TypeNumber, "Backspace"},
    KeyBinding{'0', '9', KeyAction::TypeNumber, "0-9"},
    KeyBinding{13, 13, KeyAction::ToggleLine, "Enter"},
    KeyBinding{' ', ' ', KeyAction::ToggleLine, "Space"},
    KeyBinding{'+', '+', KeyAction::StepUp, "+"},
    KeyBinding{'-', '-', KeyAction::StepDown, "-"},
    KeyBinding{27, 27, KeyAction::Quit, "Esc"},
    KeyBinding{68, 68, KeyAction::SaveAndQuit, "F10, D"},
    KeyBinding{72, 72, KeyAction::LineUp, "Up, H"},
    KeyBinding{80, 80, KeyAction::LineDown, "Down, P"},
    KeyBinding{73, 73, KeyAction::PageUp, "PgUp, I"},
    KeyBinding{81, 81, KeyAction::PageDown, "PgDn, Q"},
};

KeyAction actionOf(std::uint8_t key);

// Carries out one key byte of the key loop.
void dispatchKey(std::uint8_t key);
// Brings currentLine back onto the page, wrapping around, and draws it.
void fixLine();
// Draws the current page and dispatches keys until an exit action ends the program.
[[noreturn]] void keyLoop();

}  // namespace varnidex
