#include "tests/support/scratch_dir.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace varnidex::support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(Place place) {
  std::error_code error;
  const bool inMemory = place == Place::memory && fs::is_directory("/dev/shm", error);
  std::string pattern = inMemory ? "/dev/shm/vx-XXXXXX" : "/tmp/vx-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace varnidex::support
