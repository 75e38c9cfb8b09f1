// SaveLock: the one lock that every saver of a game directory's settings
// file takes, across processes.
#pragma once

#include <string>

namespace varnidex {

// An exclusive flock on the directory that holds the settings file, opened
// read-only. A lock on the directory rather than on the file, because a save
// by rename puts a new file in the old one's place, and a lock on the old
// file would no longer keep out the saver who opens the new one; and rather
// than on a lock file of its own, because that would leave a new file in the
// game directory. The kernel drops the lock when its holder ends, however it
// ends, so a crashed saver never blocks the next one.
class SaveLock {
 public:
  SaveLock() = default;
  ~SaveLock();
  SaveLock(SaveLock&& other) noexcept;
  SaveLock& operator=(SaveLock&& other) noexcept;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Waits while another saver holds the lock, for 10 seconds at most. On a
  // failure the lock is not held, and step and error say what failed.
  bool take(const std::string& directory, std::string& step, std::string& error);

  // The locked directory, for creating, renaming and flushing in it.
  int directoryFd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace varnidex
