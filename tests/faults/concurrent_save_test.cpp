// Many savers of one settings file at once, through the built programs:
// varnidex-cli processes that each set a setting of their own over and over,
// the editor saving in a pseudo-terminal meanwhile, and a reader that samples
// the file throughout. Every save that reports success lands and stays, every
// failure says why, the file is always 174 bytes, and no temp file is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

#include "tests/faults/fault_fixture.hpp"
#include "tests/support/pty_program.hpp"

namespace varnidex::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::PtyProgram;
using support::readBytes;

constexpr const char* kCli = VARNIDEX_CLI;
constexpr const char* kF10 = "\x1b[21~";  // as xterm sends it
constexpr const char* kDown = "\x1b[B";
constexpr const char* kChanged = "changed by another program";

// What a writer sets: a setting no other saver touches, to its round number.
struct Writer {
  const char* setting;
  std::int16_t (*read)(const Config&);
};
const std::array kWriters{
    Writer{"stargate_cost_mc", [](const Config& c) { return c.get_stargate_cost_mc(); }},
    Writer{"beam_fuel_usage", [](const Config& c) { return c.get_beam_fuel_usage(); }},
    Writer{"stargate_base_range", [](const Config& c) { return c.get_stargate_base_range(); }},
    Writer{"cmrd_cost", [](const Config& c) { return c.get_cmrd_cost(); }},
};
constexpr int kRoundsAfterTheEditor = 10;
constexpr int kMostRounds = 1500;  // the smallest upper limit among the settings

// LeakSanitizer cannot stop the world of a process that strace already traces.
std::string withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string given = options != nullptr ? options : "";
  return "ASAN_OPTIONS=" + given + (given.empty() ? "" : ":") + "detect_leaks=0";
}

bool haveStrace() {
  return runProgram({"sh", "-c", "command -v strace"}).status == 0;
}

class ConcurrentSaveTest : public ::testing::Test {
 public:
  // The whole file as it is at one moment; nullopt while there is none.
  std::optional<Bytes> sample() const {
    std::ifstream in(settingsFile(), std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 protected:
  void SetUp() override { support::writeBytes(settingsFile(), oldImage()); }

  fs::path settingsFile() const { return directory / kSettingsName; }
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : support::entriesOf(directory)) {
      if (name.starts_with("varnidex.hst.tmp")) found.push_back(name);
    }
    return found;
  }
  Finished set(const std::string& assignment, const std::vector<std::string>& wrapper = {}) const {
    std::vector<std::string> argv = wrapper;
    argv.insert(argv.end(), {kCli, "set", directory.string(), assignment});
    return runProgram(argv);
  }

  support::ScratchDir scratch;
  const fs::path directory = scratch.path();
};

// Samples the file on a thread of its own until stopped, and gives check
// each whole sample taken once late was set.
class Reader {
 public:
  Reader(const ConcurrentSaveTest& test, const std::atomic<bool>& late,
         std::function<void(const Bytes&)> check)
      : thread_([this, &test, &late, check] {
          while (!stop_) {
            const bool checked = late;  // before the sample, which must come after
            const std::optional<Bytes> bytes = test.sample();
            ++samples_;
            if (!bytes) {
              ++missing_;
            } else if (bytes->size() != Config::kImageSize) {
              std::lock_guard lock(mutex_);
              lengths_.push_back(bytes->size());
            } else if (check && checked) {
              check(*bytes);
            }
          }
        }) {}
  ~Reader() { finish(); }
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int samples() const { return samples_; }
  int missing() const { return missing_; }
  std::vector<std::size_t> wrongLengths() {
    std::lock_guard lock(mutex_);
    return lengths_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<int> samples_ = 0;
  std::atomic<int> missing_ = 0;
  std::mutex mutex_;
  std::vector<std::size_t> lengths_;
  std::thread thread_;
};

Config recordOf(const Bytes& bytes) {
  Config config;
  std::copy(bytes.begin(), bytes.end(), config.image().begin());
  return config;
}

TEST_F(ConcurrentSaveTest, EveryReportedSaveLandsAndTheFileIsAlwaysWhole) {
  std::atomic<bool> editorEnded = false;
  std::atomic<int> rounds = 0;
  // After the editor's save only sets follow, and each writer's value only grows.
  std::atomic<int> regressions = 0;
  std::array<std::atomic<int>, kWriters.size()> highest{};
  for (std::atomic<int>& value : highest) value = std::numeric_limits<int>::min();
  Reader reader(*this, editorEnded, [&](const Bytes& bytes) {
    const Config seen = recordOf(bytes);
    for (std::size_t w = 0; w < kWriters.size(); ++w) {
      const int value = kWriters[w].read(seen);
      if (value < highest[w]) ++regressions;
      highest[w] = std::max<int>(highest[w], value);
    }
  });

  struct Outcome {
    std::atomic<int> lastSaved = 0;
    int savedAfterTheEditor = 0;
    std::vector<std::string> failures;
  };
  std::array<Outcome, kWriters.size()> outcomes;
  std::vector<std::thread> writers;
  for (std::size_t w = 0; w < kWriters.size(); ++w) {
    writers.emplace_back([&, w] {
      Outcome& outcome = outcomes[w];
      for (int round = 1; round <= kMostRounds; ++round) {
        const bool afterTheEditor = editorEnded;
        const Finished run = set(std::string(kWriters[w].setting) + "=" + std::to_string(round));
        ++rounds;
        if (run.status == 0) {
          outcome.lastSaved = round;
          outcome.savedAfterTheEditor += afterTheEditor;
        } else {
          outcome.failures.push_back(std::to_string(run.status) + ": " + run.err);
        }
        if (outcome.savedAfterTheEditor >= kRoundsAfterTheEditor) break;
      }
    });
  }

  // The editor toggles the first line and saves while the writers run. It
  // starts once every writer has saved: what it saves back for a writer's
  // setting is then one of the writer's own rounds, below the later ones.
  while (std::any_of(outcomes.begin(), outcomes.end(),
                     [](const Outcome& outcome) { return outcome.lastSaved == 0; })) {
    std::this_thread::sleep_for(1ms);
  }
  PtyProgram editor({kProgram, directory.string()}, 80, 50, {"TERM=xterm-256color"});
  ASSERT_TRUE(editor.waitForOutput("Stargates enabled", 10s));
  // Whether text came after the first `from` bytes of output, waiting for it at most deadline.
  const auto cameAfter = [&](std::size_t from, std::string_view text, auto deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (editor.output().find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      editor.read(5ms);
    }
    return true;
  };
  std::size_t seen = editor.output().size();
  editor.type(std::string("+") + kF10);
  // Saved at once, or asked whether to replace what the writers saved.
  int questions = 0;
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!cameAfter(seen, kSaveFarewell, 0ms) && std::chrono::steady_clock::now() < giveUp) {
    if (!cameAfter(seen, kChanged, 10ms)) continue;
    ++questions;
    editor.type(kF10);
    if (editor.waitForEnd(300ms)) break;
    // Asked again, with the same row as before: another key ends the
    // question, and F10 brings it back.
    editor.type(kDown);
    std::this_thread::sleep_for(20ms);
    editor.read();
    seen = editor.output().size();
    editor.type(kF10);
  }
  ASSERT_TRUE(editor.waitForEnd(10s));
  editorEnded = true;
  for (std::thread& writer : writers) writer.join();
  reader.finish();

  EXPECT_EQ(editor.exitStatus(), 0);
  const Config final = recordOf(readBytes(settingsFile()));
  EXPECT_EQ(final.get_stargates_enabled(), 0) << "the editor's saved change is lost";
  for (std::size_t w = 0; w < kWriters.size(); ++w) {
    SCOPED_TRACE(kWriters[w].setting);
    const Outcome& outcome = outcomes[w];
    EXPECT_GE(outcome.savedAfterTheEditor, kRoundsAfterTheEditor);
    EXPECT_EQ(kWriters[w].read(final), outcome.lastSaved);
    for (const std::string& failure : outcome.failures) {
      EXPECT_NE(failure.find("varnidex-cli: not saved: "), std::string::npos) << failure;
    }
  }
  EXPECT_EQ(regressions, 0) << "a saved value was undone by another set";
  EXPECT_EQ(reader.wrongLengths(), std::vector<std::size_t>{});
  EXPECT_EQ(reader.missing(), 0);
  EXPECT_EQ(tempFiles(), std::vector<std::string>{});
  std::cout << "[   INFO   ] " << rounds << " sets, " << questions << " questions to the editor, "
            << reader.samples() << " samples of the file\n";
}

// One file hard-linked into two game directories: the savers through each
// name lock another directory, and must still take turns on the file. Two
// writers use each name, and each sets its own setting to its round number,
// so a value seen to go down is an update lost to a writer of the other name.
TEST_F(ConcurrentSaveTest, SetsThroughTwoHardLinksAllLand) {
  constexpr int kRounds = 150;  // below 256: only the low byte of a value changes
  const fs::path second = directory / "second";
  fs::create_directory(second);
  fs::create_hard_link(settingsFile(), second / kSettingsName);
  const std::array<fs::path, 2> names = {directory, second};
  constexpr std::size_t kCount = kWriters.size();

  std::atomic<int> everySaved = 0;
  std::atomic<bool> checking = false;
  std::atomic<int> regressions = 0;
  std::array<std::atomic<int>, kCount> highest{};
  Reader reader(*this, checking, [&](const Bytes& bytes) {
    const Config seen = recordOf(bytes);
    for (std::size_t w = 0; w < kCount; ++w) {
      const int value = kWriters[w].read(seen);
      if (value < highest[w]) ++regressions;
      highest[w] = std::max<int>(highest[w], value);
    }
  });
  std::array<int, kCount> lastSaved{};
  std::array<std::vector<std::string>, kCount> failures;
  std::vector<std::thread> writers;
  for (std::size_t w = 0; w < kCount; ++w) {
    writers.emplace_back([&, w] {
      for (int round = 1; round <= kRounds; ++round) {
        const Finished run =
            runProgram({kCli, "set", names[w % names.size()].string(),
                        std::string(kWriters[w].setting) + "=" + std::to_string(round)});
        if (run.status != 0) {
          failures[w].push_back(run.err);
          continue;
        }
        // From the first save of every writer on, each value only grows.
        if (lastSaved[w] == 0 && ++everySaved == static_cast<int>(kCount)) checking = true;
        lastSaved[w] = round;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  reader.finish();

  const Config final = recordOf(readBytes(settingsFile()));
  for (std::size_t w = 0; w < kCount; ++w) {
    SCOPED_TRACE(kWriters[w].setting);
    EXPECT_EQ(kWriters[w].read(final), lastSaved[w]);
    for (const std::string& failure : failures[w]) {
      EXPECT_NE(failure.find("varnidex-cli: not saved: "), std::string::npos) << failure;
    }
  }
  EXPECT_EQ(regressions, 0) << "a saved value was undone by a set through the other name";
  EXPECT_EQ(reader.wrongLengths(), std::vector<std::size_t>{});
  EXPECT_EQ(tempFiles(), std::vector<std::string>{});
  EXPECT_EQ(support::entriesOf(second), std::vector<std::string>{kSettingsName});
}

// The first saver is slowed while it flushes its temp file, and a second
// one starts meanwhile with its write slowed: both must land, in turn.
TEST_F(ConcurrentSaveTest, ASaverSlowedInItsFlushIsNotOvertaken) {
  ASSERT_TRUE(haveStrace()) << "this test needs strace (Debian package strace)";
  const std::atomic<bool> never = false;
  Reader reader(*this, never, nullptr);
  const std::vector<std::string> strace = {"/usr/bin/env", withoutLeakCheck(), "strace", "-f",
                                           "-o",           "/dev/null",        "-e"};
  std::vector<std::string> slowFlush = strace;
  slowFlush.push_back("inject=fsync:delay_enter=2000000:when=1");
  std::vector<std::string> slowWrite = strace;
  slowWrite.push_back("inject=write,pwrite64:delay_enter=3000000:when=1");

  Finished first;
  std::thread firstSaver([&] { first = set("nova_delay=1", slowFlush); });
  // The first saver has written its temp file and is in its flush.
  const auto giveUp = std::chrono::steady_clock::now() + 10s;
  while (tempFiles().empty() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(300ms);
  const Finished second = set("nova_chance=2", slowWrite);
  firstSaver.join();
  reader.finish();

  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(second.status, 0) << second.err;
  const Config final = recordOf(readBytes(settingsFile()));
  EXPECT_EQ(final.get_nova_delay(), 1);
  EXPECT_EQ(final.get_nova_chance(), 2);
  EXPECT_EQ(final.get_stargate_cost_mc(), recordOf(oldImage()).get_stargate_cost_mc());
  EXPECT_EQ(reader.wrongLengths(), std::vector<std::size_t>{});
  EXPECT_EQ(reader.missing(), 0);
  EXPECT_EQ(tempFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace varnidex::e2e
