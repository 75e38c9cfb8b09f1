// CliTest: the built varnidex-cli run as a child process in scratch game
// directories, with its standard input given and its output and status taken.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::test {

using support::Bytes;
using support::imageOf;
using support::readBytes;
using support::readText;
using support::writeBytes;

using CliRun = support::Finished;

class CliTest : public ::testing::Test {
 protected:
  // A new empty game directory inside the scratch directory.
  std::string gameDirectory(const std::string& name);
  static std::string settingsFile(const std::string& directory);

  CliRun run(const std::vector<std::string>& arguments, const std::string& input = "");
  // The same, run through wrapper (its first word an absolute path): setpriv, strace.
  CliRun runThrough(const std::vector<std::string>& wrapper,
                    const std::vector<std::string>& arguments, const std::string& input = "");

  static void writeConfig(const std::string& directory, const Config& config);

  support::ScratchDir scratch;
};

}  // namespace varnidex::test
