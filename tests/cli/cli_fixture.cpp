/*
 * Starts varnidex-cli for the tests, with paths and files kept under the fixture's scratch
 * directory. Both ways to run it meet in runThrough, which run calls with an empty wrapper.
 */
#include "tests/cli/cli_fixture.hpp"

namespace varnidex::test {

namespace fs = std::filesystem;

std::string CliTest::gameDirectory(const std::string& name) {
  const fs::path directory = scratch / name;
  fs::create_directories(directory);
  return directory.string();
}

std::string CliTest::settingsFile(const std::string& directory) {
  return (fs::path(directory) / support::kSettingsName).string();
}

CliRun CliTest::run(const std::vector<std::string>& arguments, const std::string& input) {
  return runThrough({}, arguments, input);
}

CliRun CliTest::runThrough(const std::vector<std::string>& wrapper,
                           const std::vector<std::string>& arguments, const std::string& input) {
  // Input goes through a file that each run overwrites, so one run never sees the text of the
  // last.
  const std::string in = (scratch / "stdin").string();
  support::writeText(in, input);
  std::vector<std::string> words = wrapper;
  // The wrapper's words come first: it is the program started, and the CLI is its argument.
  words.push_back(VARNIDEX_CLI);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return support::runProgram(words, in);
}

void CliTest::writeConfig(const std::string& directory, const Config& config) {
  writeBytes(settingsFile(directory), imageOf(config));
}

}  // namespace varnidex::test
