// A scratch directory for tests that need real files, and whole-file reads
// and writes of the bytes in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnidex::support {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kSettingsName = "varnidex.hst";

// A fresh directory, removed with all it holds. Its path is short and under
// /tmp whatever TMPDIR says, so that a message naming a file in it fits on
// one row of an 80-column screen.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  std::filesystem::path settingsFile() const { return path_ / kSettingsName; }

 private:
  std::filesystem::path path_;
};

// Both throw std::runtime_error when the file cannot be read or written.
Bytes readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);

// The names in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

}  // namespace varnidex::support
