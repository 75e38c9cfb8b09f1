// kill -9 at random moments of 300 saves, by rename and in place: the
// settings file is always the whole old or the whole new image, and a temp
// file that a kill leaves behind is cleared by the next save.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "tests/faults/fault_fixture.hpp"
#include "tests/support/pty_program.hpp"

namespace varnidex::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSaves = 300;
// '+' on the first line, then F10, as xterm sends them.
constexpr const char* kPlusAndF10 = "+\x1b[21~";

using support::PtyProgram;
using support::readBytes;

// A second name for the settings file makes every save one in place.
struct Link {
  const char* name;
  bool hardLinked;
};

class KillNineTest : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    support::writeBytes(settingsFile(), oldImage());
    if (GetParam().hardLinked) fs::create_hard_link(settingsFile(), secondName());
  }
  fs::path settingsFile() const { return scratch.settingsFile(); }
  fs::path secondName() const { return directory / "linked.hst"; }
  bool tempFileLeft() const {
    for (const std::string& name : support::entriesOf(directory)) {
      if (name.starts_with(kTempPrefix)) return true;
    }
    return false;
  }

  // One run up to F10; killed after delay unless delay is negative.
  ::testing::AssertionResult run(std::chrono::microseconds delay,
                                 std::unique_ptr<PtyProgram>& out) {
    out = std::make_unique<PtyProgram>(std::vector<std::string>{kProgram, directory.string()}, 80,
                                       50, support::EnvironmentChanges{"TERM=xterm-256color"});
    if (!out->waitForOutput("Stargates enabled", 10s)) {
      return ::testing::AssertionFailure() << "the program never drew its page";
    }
    out->type(kPlusAndF10);
    if (delay.count() >= 0) {
      std::this_thread::sleep_for(delay);  // the random moment itself, not a wait for anything
      out->kill(SIGKILL);
    }
    if (!out->waitForEnd(10s)) return ::testing::AssertionFailure() << "the program did not end";
    return ::testing::AssertionSuccess();
  }

  support::ScratchDir scratch;
  const fs::path directory = scratch.path();
};

TEST_P(KillNineTest, EverySaveLeavesTheOldOrTheNewFileWholeAndAStaleTempFileIsCleared) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);

  // How long a whole save takes here, from the keys to the end of the program.
  Bytes current = oldImage();
  std::unique_ptr<PtyProgram> program;
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(run(std::chrono::microseconds(-1), program));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - before);
  ASSERT_EQ(program->exitStatus(), 0);
  current = toggledImage(current);
  ASSERT_EQ(readBytes(settingsFile()), current);
  // Kills spread from the arrival of the keys to the end of the program.
  std::uniform_int_distribution<long> moment(0, std::max<long>(2000, whole.count()));

  int kept = 0, replaced = 0, stale = 0;
  for (int i = 1; i < kSaves; ++i) {
    SCOPED_TRACE("save " + std::to_string(i));
    const bool staleBefore = tempFileLeft();
    // A temp file left by a kill: this save runs to its end and must clear it.
    const std::chrono::microseconds delay(staleBefore ? -1 : moment(random));
    ASSERT_TRUE(run(delay, program));
    const Bytes now = readBytes(settingsFile());
    ASSERT_TRUE(now == current || now == toggledImage(current))
        << "the file is " << now.size() << " bytes of neither image, after a kill at "
        << delay.count() << " us";
    if (staleBefore) {
      ++stale;
      EXPECT_EQ(program->exitStatus(), 0);
      EXPECT_EQ(now, toggledImage(current));
      EXPECT_FALSE(tempFileLeft());
    }
    if (GetParam().hardLinked) {
      ASSERT_EQ(readBytes(secondName()), now);
      ASSERT_FALSE(tempFileLeft());
    }
    (now == current ? kept : replaced) += 1;
    current = now;
  }
  std::cout << "[   INFO   ] a save takes " << whole.count() << " us; of " << kSaves - 1 << " runs "
            << kept << " kept the old file, " << replaced << " saved, " << stale
            << " followed a kill that left a temp file\n";
}

INSTANTIATE_TEST_SUITE_P(Saves, KillNineTest,
                         ::testing::Values(Link{"ByRename", false}, Link{"InPlace", true}),
                         [](const ::testing::TestParamInfo<Link>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace varnidex::e2e
