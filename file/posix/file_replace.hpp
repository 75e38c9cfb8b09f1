// Putting a new file in the settings file's place by rename, while the save
// lock is held.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "file/platform_file.hpp"
#include "file/posix/save_lock.hpp"

namespace varnidex {

// The file a save writes: the settings file with its symbolic links followed,
// and the directory that holds it.
struct SaveTarget {
  std::string path;
  std::string directory;
  std::string name;
};

// Writes bytes from offset 0 on; written tells how many landed. False, with
// errno set, when a write failed.
bool writeAt(int fd, std::span<const std::uint8_t> bytes, std::size_t& written);

// Removes the temp files of name that saves cut short left in directory.
void removeStaleTempsIn(int directory, const std::string& name);

// Writes image to a temp file beside the target and renames it over the
// target, keeping the old file's permission bits and owner (old is null when
// there is no file yet). Where a rename would change what the file is (an
// owner this user cannot give, a directory this user cannot write in) or
// cannot be done (a bind-mounted file), the file is to be written in place
// instead.
platform::Replacement replaceByRename(const SaveLock& lock, const SaveTarget& target,
                                      const struct stat* old, std::span<const std::uint8_t> image);

}  // namespace varnidex
