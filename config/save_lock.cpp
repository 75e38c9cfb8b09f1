#include "config/save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace varnidex {

namespace {

constexpr auto kLongestWait = std::chrono::seconds(10);

}  // namespace

SaveLock::~SaveLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

SaveLock::SaveLock(SaveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool SaveLock::take(const std::string& directory, std::string& step, std::string& error) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    step = "cannot open the directory";
    error = std::strerror(errno);
    return false;
  }
  step = "cannot lock";
  // Polled rather than waited for, so that a saver that was stopped while it
  // held the lock gives the others a clear failure instead of a hang.
  const auto giveUp = std::chrono::steady_clock::now() + kLongestWait;
  auto pause = std::chrono::microseconds(500);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      error = "another save has held it for 10 seconds";
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(8000));
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

}  // namespace varnidex
