#include "tests/cli/cli_fixture.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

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
  const std::string in = (scratch / "stdin").string();
  const std::string out = (scratch / "stdout").string();
  const std::string err = (scratch / "stderr").string();
  std::ofstream(in, std::ios::binary) << input;

  std::vector<std::string> words = wrapper;
  words.push_back(VARNIDEX_CLI);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int fds[] = {::open(in.c_str(), O_RDONLY),
                       ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                       ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int target = 0; target < 3; ++target) ::dup2(fds[target], target);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  CliRun result;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  result.out = readText(out);
  result.err = readText(err);
  return result;
}

void CliTest::writeConfig(const std::string& directory, const Config& config) {
  writeBytes(settingsFile(directory), imageOf(config));
}

Bytes CliTest::imageOf(const Config& config) {
  return Bytes(config.image().begin(), config.image().end());
}

std::string CliTest::readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnidex::test
