// What the tests of a program in a tmux pane share: the keys sent as a user
// types them, and the report of the stand-in shell the program runs from.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/tmux_session.hpp"

namespace varnidex::support {

// Sends tmux key names one after another; a name of one character is typed as it is.
inline void send(const TmuxSession& pane, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (key.size() == 1) {
      pane.type(key);
    } else {
      pane.keys({key});
    }
  }
}

// The key name count times.
inline std::vector<std::string> times(int count, const std::string& key) {
  return std::vector<std::string>(static_cast<std::size_t>(count), key);
}

// The file in which the launcher (the stand-in shell) writes the program's
// pid ("pid N") and then how it ended ("exit N" or "signal N").
class LauncherReport {
 public:
  explicit LauncherReport(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  void remove() const {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Waits for the program to end as expected: "exit N" or "signal N".
  ::testing::AssertionResult endsAs(
      const std::string& expected,
      std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
    if (!waitUntil([&] { return lines().size() >= 2; }, deadline)) {
      return ::testing::AssertionFailure() << "the program did not end";
    }
    const std::string ending = lines()[1];
    if (ending == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the program ended with " << ending;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace varnidex::support
