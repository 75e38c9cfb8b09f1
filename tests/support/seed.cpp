/*
 * Takes a test's seed from the environment or the random device and prints it before returning it.
 */
#include "tests/support/seed.hpp"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnidex::support {

unsigned testSeed() {
  unsigned seed = 0;
  if (const char* given = std::getenv("VARNIDEX_SEED"); given != nullptr) {
    const std::string_view text(given);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // from_chars stops at the first character that is no digit, so "12x" leaves end short of the
    // text and is refused; a number too large for unsigned sets error.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
      throw std::invalid_argument("VARNIDEX_SEED is not a number: " + std::string(text));
    }
  } else {
    seed = std::random_device{}();
  }
  std::cout << "[   SEED   ] " << seed << " (VARNIDEX_SEED=" << seed << " runs it again)\n"
            << std::flush;
  return seed;
}

}  // namespace varnidex::support
