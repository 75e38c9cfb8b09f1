// CliTest: the built varnidex-cli run as a child process in scratch game
// directories, with its standard input given and its output and status taken.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.hpp"

namespace varnidex::test {

using Bytes = std::vector<std::uint8_t>;

struct CliRun {
  int status = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new empty game directory inside the scratch directory.
  std::string gameDirectory(const std::string& name);
  static std::string settingsFile(const std::string& directory);

  CliRun run(const std::vector<std::string>& arguments, const std::string& input = "");

  static Bytes readBytes(const std::string& file);
  static void writeBytes(const std::string& file, const Bytes& bytes);
  static void writeConfig(const std::string& directory, const Config& config);
  static Bytes imageOf(const Config& config);
  static std::string readText(const std::string& file);

  std::filesystem::path scratch;
};

}  // namespace varnidex::test
