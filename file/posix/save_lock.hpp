// SaveLock: the one lock that every saver of a game directory's settings
// file takes, across processes.
#pragma once

#include <string>

namespace varnidex {

// What kept the lock from being taken: the step, the directory or file it
// was done to, and the system's words.
struct LockFailure {
  std::string step;
  std::string path;
  std::string error;
};

// An exclusive flock on the directory that holds the settings file, opened
// read-only, and then on the settings file itself where there is one. The
// directory lock serialises the savers that use this name: a save by rename
// puts a new file in the old one's place, and a lock on the old file alone
// would no longer keep out the saver who opens the new one. The file lock
// serialises the savers that reach the same file through other names (hard
// links in other directories), and the savers that cannot open the
// directory: a file lock is taken again when the file was replaced while
// waiting for it. No lock file is made, so no new file is left in the game
// directory. The kernel drops the locks when their holder ends, however it
// ends, so a crashed saver never blocks the next one.
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock();
  SaveLock(SaveLock&& other) noexcept;
  SaveLock& operator=(SaveLock&& other) noexcept;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Locks directory and then file, its settings file, called name in it and
  // opened through the directory's descriptor. Waits while another
  // saver holds either, for 10 seconds at most in all. A directory the user
  // may search but not read (mode 0711) is not locked; its file then must
  // be. On a failure no lock is held, and failure says what failed.
  bool take(const std::string& directory, const std::string& name, const std::string& file,
            LockFailure& failure);

  // The locked directory, for creating, renaming and flushing in it; -1 when
  // only the file is locked, which must then be written in place.
  int directoryFd() const { return directory_; }
  // The locked settings file, opened for reading (or for writing only where
  // it cannot be read), or -1 where there was none to lock.
  int fileFd() const { return file_; }

 private:
  void release();

  int directory_ = -1;
  int file_ = -1;
};

// Takes a shared flock on fd, the settings file opened for reading, which
// every save's exclusive lock on the file excludes: a reader never sees a
// write in place half done. Waits 10 seconds at most, like a saver; false,
// with the reason in error, when the lock could not be had. Closing fd
// drops it.
bool lockForReading(int fd, std::string& error);

}  // namespace varnidex
