/*
 * Expands the key bindings into a 256-entry table at compile time, making actionOf a single
 * lookup.
 */
#include "editor/key_map.hpp"

namespace varnidex {

namespace {

constexpr auto kActionOfByte = [] {
  std::array<KeyAction, 256> table{};
  for (const KeyBinding& binding : kKeyBindings) {
    // An int, as a uint8_t would never pass 255.
    for (int key = binding.first; key <= binding.last; ++key) {
      table[static_cast<std::size_t>(key)] = binding.action;
    }
  }
  return table;
}();

}  // namespace

KeyAction actionOf(std::uint8_t key) {
  return kActionOfByte[key];
}

}  // namespace varnidex
