/*
 * Makes a directory of a new name in the constructor, by one of two platform versions, and deletes
 * it with its contents in the destructor.
 */
#include "tests/support/scratch_dir.hpp"

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <random>
#include <stdexcept>
#include <system_error>

namespace varnidex::support {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no /tmp and no mkdtemp: a new folder of a random name in its
// temp folder, made until one is new.
ScratchDir::ScratchDir(Place) {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("vx-" + std::to_string(random() % 1000000000u));
    // False means that the directory already exists, and another name is tried; other failures
    // throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch directory could be made in " + base.string());
}
#else
ScratchDir::ScratchDir(Place place) {
  std::error_code error;
  // With an error code given, a missing /dev/shm is simply false and /tmp is used.
  const bool inMemory = place == Place::memory && fs::is_directory("/dev/shm", error);
  std::string pattern = inMemory ? "/dev/shm/vx-XXXXXX" : "/tmp/vx-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  path_ = pattern;
}
#endif

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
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
