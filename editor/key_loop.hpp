// The key loop: reads key bytes and dispatches them, moving the selection itself.
#pragma once

#include <cstdint>

namespace varnidex {

// Carries out one key byte of the key loop.
void dispatchKey(std::uint8_t key);
// Brings currentLine back onto the page, wrapping around, and draws it.
void fixLine();
// Draws the current page and dispatches keys until an exit action ends the program.
[[noreturn]] void keyLoop();

}  // namespace varnidex
