// The two ways a save puts a new image in place of the settings file, used
// by the save procedure while it holds the save lock.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "config/save_lock.hpp"
#include "config/settings_file.hpp"

namespace varnidex {

// The file a save writes: the settings file with its symbolic links followed,
// and the directory that holds it.
struct SaveTarget {
  std::string path;
  std::string directory;
  std::string name;
};

SaveResult saveFailure(std::string step, std::string path, std::string error);
SaveResult saveFailure(std::string step, std::string path, int error);

// The name of this process's temp file beside the target, and whether a name
// is of that pattern (some process's temp file).
std::string tempNameOf(const std::string& name);
bool isTempName(const std::string& entry, const std::string& name);

// Writes image to a temp file beside the target and renames it over the
// target, keeping the old file's permission bits and owner (old is null when
// there is no file yet). Where a rename would change what the file is (an
// owner this user cannot give, a directory this user cannot write in) or
// cannot be done (a bind-mounted file), writes in place instead.
SaveResult replaceByRename(const SaveLock& lock, const SaveTarget& target, const struct stat* old,
                           std::span<const std::uint8_t> image);

// Writes image over the file's leading bytes without truncating it first:
// one write at offset 0, then a longer file is shortened, then flushed. The
// file is the old or the new image after a crash at any moment, and keeps its
// links, owner, permissions and extended attributes. A failure after the
// write is Unfinished: the file then holds the new image.
SaveResult writeInPlace(const SaveTarget& target, std::span<const std::uint8_t> image);

}  // namespace varnidex
