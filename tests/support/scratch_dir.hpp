// A scratch directory for tests, fuzz targets and the benchmark that need
// real files, and the names in a directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.hpp"

namespace varnidex::support {

// A fresh directory, removed with all it holds. Its path is short and under
// /tmp whatever TMPDIR says, so that a message naming a file in it fits on
// one row of an 80-column screen.
class ScratchDir {
 public:
  // Where the directory is made: /tmp, or in memory (/dev/shm where it exists,
  // else /tmp) for a fuzz target that saves many thousand times, each save
  // flushing the file and the directory.
  enum class Place { tmp, memory };

  explicit ScratchDir(Place place = Place::tmp);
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

// The names in a directory, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

}  // namespace varnidex::support
