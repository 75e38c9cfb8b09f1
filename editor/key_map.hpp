// The key map of the key loop: which key bytes do what, with the help text
// of each binding.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/key_codes.hpp"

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
  DescribeLine,
};

// A range of key bytes and their action. The scan codes of the extended keys
// equal printable characters, which therefore act the same: 'D' saves like
// F10, and ';' (59) describes the line like F1.
struct KeyBinding {
  std::uint8_t first;
  std::uint8_t last;
  KeyAction action;
  const char* keys;  // the keys that send these bytes, for the help text
  const char* does;
};

inline constexpr std::array kKeyBindings{
    KeyBinding{'0', '9', KeyAction::TypeNumber, "0-9", "type a number, built on the value shown"},
    KeyBinding{kBackspace, kBackspace, KeyAction::TypeNumber, "Backspace",
               "the same, dropping the last digit"},
    KeyBinding{kEnter, kEnter, KeyAction::ToggleLine, "Enter",
               "toggle yes/no; step a state or the fighter range"},
    KeyBinding{' ', ' ', KeyAction::ToggleLine, "Space", "the same as Enter"},
    KeyBinding{'+', '+', KeyAction::StepUp, "+", "step the value up (yes/no: toggle)"},
    KeyBinding{'-', '-', KeyAction::StepDown, "-", "step the value down (yes/no: toggle)"},
    KeyBinding{kEsc, kEsc, KeyAction::Quit, "Esc", "leave without saving; in a number: undo it"},
    KeyBinding{scanByte(ScanCode::F10), scanByte(ScanCode::F10), KeyAction::SaveAndQuit, "F10, D",
               "save and leave"},
    KeyBinding{scanByte(ScanCode::Up), scanByte(ScanCode::Up), KeyAction::LineUp, "Up, H",
               "the line above"},
    KeyBinding{scanByte(ScanCode::Down), scanByte(ScanCode::Down), KeyAction::LineDown, "Down, P",
               "the line below"},
    KeyBinding{scanByte(ScanCode::PgUp), scanByte(ScanCode::PgUp), KeyAction::PageUp, "PgUp, I",
               "the previous page"},
    KeyBinding{scanByte(ScanCode::PgDn), scanByte(ScanCode::PgDn), KeyAction::PageDown, "PgDn, Q",
               "the next page"},
    KeyBinding{scanByte(ScanCode::F1), scanByte(ScanCode::F1), KeyAction::DescribeLine, "F1, ;",
               "what the line allows, its default and its varnidex-cli name"},
};

// The action of a key byte; None for a byte no binding holds.
KeyAction actionOf(std::uint8_t key);

}  // namespace varnidex
