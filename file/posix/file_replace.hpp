// Putting a new file in the settings file's place by rename, while the save
// lock is held.
#pragma once

#include <fcntl.h>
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
  // The locked directory, or -1: the file is then reached by its path. Every
  // call that names the file or its temp file goes through it, so that a
  // directory moved or swapped during the save cannot part the lock from the
  // file written.
  int directoryFd = -1;

  int base() const { return directoryFd >= 0 ? directoryFd : AT_FDCWD; }
  const char* relative() const { return directoryFd >= 0 ? name.c_str() : path.c_str(); }
};

// Writes bytes from offset 0 on; written tells how many landed. False, with
// errno set, when a write failed.
bool writeAt(int fd, std::span<const std::uint8_t> bytes, std::size_t& written);

// Removes the temp files of name that saves cut short left in directory.
void removeStaleTempsIn(int directory, const std::string& name);

// Writes image to a temp file beside the target and renames it over the
// target, keeping the old file's permission bits, owner and extended
// attributes (old is null when there is no file yet; oldFd is the old file
// open, or -1). Where a rename would change what the file is (an owner this
// user cannot give, an attribute that cannot be copied, a directory this
// user cannot write in) or cannot be done (a bind-mounted file), the file is
// to be written in place instead.
platform::Replacement replaceByRename(const SaveTarget& target, const struct stat* old, int oldFd,
                                      std::span<const std::uint8_t> image);

}  // namespace varnidex
