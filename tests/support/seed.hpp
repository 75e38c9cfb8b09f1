// The seed of a randomised test, so that any run of it can be replayed.
#pragma once

namespace varnidex::support {

// VARNIDEX_SEED where it is set, else a fresh seed. Printed either way, with
// how to run the test again on it. Throws std::invalid_argument where
// VARNIDEX_SEED is not a number.
unsigned testSeed();

}  // namespace varnidex::support
