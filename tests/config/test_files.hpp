// Real files for the settings-file tests: a scratch directory, whole-file
// reads and writes, and running a shell command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnidex::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temp directory, removed with all it holds.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

Bytes readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
// The names in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

struct CommandResult {
  int exitStatus = -1;  // -1 when the command did not exit normally
  std::string output;   // stdout and stderr together
};
CommandResult runShell(const std::string& command);
std::string shellQuote(const std::string& text);

}  // namespace varnidex::test
