// What the save procedure needs of the platform's file system: the settings
// file found and locked, examined, read, written in place and replaced by a
// new file. The procedure itself (save_procedure.cpp) is the same on every
// platform; file/posix and file/win32 each provide what is declared here,
// and the build picks one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "config/settings_file.hpp"

namespace varnidex::platform {

// What a save learns of the file before it writes.
struct FileFacts {
  enum class Kind : std::uint8_t { Missing, Regular, Other };
  Kind kind = Kind::Missing;
  // Not empty when the file could not be examined: the system's words.
  std::string error;
  // Not empty when the file may not be written: "the file is write-protected: ...".
  std::string protection;
  // A new file in its place would not be the same file to everyone: more
  // than one hard link, or no directory lock to make a temp file under.
  bool keepInPlace = false;
};

// A file opened for writing over its leading bytes. Each call returns false
// on a failure, with the system's words in error.
class InPlaceFile {
 public:
  virtual ~InPlaceFile() = default;
  // Writes bytes from offset 0 on, whatever was written before; written
  // tells how many landed, also when the write failed part-way.
  virtual bool write(std::span<const std::uint8_t> bytes, std::size_t& written,
                     std::string& error) = 0;
  virtual bool size(std::uint64_t& size, std::string& error) = 0;
  virtual bool setLength(std::uint64_t length, std::string& error) = 0;
  virtual bool flush(std::string& error) = 0;
  // Closing errors count: some file systems report a failed write only here.
  virtual bool close(std::string& error) = 0;
};

// What a replacement by a new file did: finished (saved or failed, in
// result), or found that the file must be written in place after all (an
// owner this user cannot give away, a directory this user cannot write in, a
// bind-mounted file). The old file is untouched in the second case.
struct Replacement {
  bool inPlaceInstead = false;
  SaveResult result;
};

// The settings file of one save, its links followed, locked against every
// other saver of it until this object goes.
class LockedFile {
 public:
  virtual ~LockedFile() = default;
  // The file written, as the messages name it.
  virtual const std::string& path() const = 0;
  virtual FileFacts examine() = 0;
  // Up to 174 leading bytes, read under the lock this object holds.
  virtual FileSnapshot read() = 0;
  // Removes the temp files that saves cut short left beside the file.
  virtual void removeStaleTemps() = 0;
  // Null, with the system's words in error, when the file cannot be opened.
  virtual std::unique_ptr<InPlaceFile> openInPlace(std::string& error) = 0;
  // Writes image to a temp file beside the file, flushes it and puts it in
  // the file's place, keeping what the old file is (permissions, owner,
  // attributes). facts are those examine() gave.
  virtual Replacement replaceByNewFile(std::span<const std::uint8_t> image,
                                       const FileFacts& facts) = 0;
};

// Follows the links of path and takes the save lock on the file and its
// directory, waiting for 10 seconds at most. Null, with failure filled in,
// when that cannot be done.
std::unique_ptr<LockedFile> lockSettingsFile(const std::string& path, SaveResult& failure);

}  // namespace varnidex::platform
