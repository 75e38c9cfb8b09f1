// A test program whose one test passes, and which then, after main has
// returned, exits with the status that VARNIDEX_EXIT_STATUS gives: the
// check that CTest fails a test that prints PASSED and exits otherwise than 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct ExitOnTheWayOut {
  ~ExitOnTheWayOut() {
    const char* status = std::getenv("VARNIDEX_EXIT_STATUS");
    std::_Exit(status != nullptr ? std::stoi(status) : 0);
  }
} exitOnTheWayOut;

TEST(ExitAfterPassing, Passes) {
  SUCCEED();
}

}  // namespace
