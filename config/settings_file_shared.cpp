// What the settings file code of every platform shares: the path, the
// snapshot and result types, and loading.
#include <algorithm>

#include "config/config.hpp"
#include "config/settings_file.hpp"

namespace varnidex {

namespace {
void (*saveWaitNotice)() = nullptr;
}  // namespace

void setSaveWaitNotice(void (*notice)()) {
  saveWaitNotice = notice;
}

void noticeSaveWait() {
  if (saveWaitNotice != nullptr) saveWaitNotice();
}

std::string settingsPath(std::string_view gameDirectory) {
  std::string path(gameDirectory);
  path += kPathSeparator;
  path += kSettingsFileName;
  return path;
}

FileSnapshot FileSnapshot::unreadable(std::string reason) {
  FileSnapshot snapshot;
  snapshot.kind = Kind::Unreadable;
  snapshot.reason = std::move(reason);
  return snapshot;
}

// Empty parts take their separators with them: step "could not flush" without a path gives "could
// not flush: ERROR", and with neither step nor path the error stands alone.
std::string SaveResult::reason() const {
  std::string text = step;
  if (!path.empty()) {
    if (!text.empty()) text += ' ';
    text += path;
  }
  if (!text.empty()) text += ": ";
  return text + error;
}

FileSnapshot Config::load(std::string_view gameDirectory) {
  // An empty name would turn into a path that begins with the separator, a file in the root, so it
  // is refused before anything is read.
  if (gameDirectory.empty()) return FileSnapshot::unreadable(kNoDirectory);
  FileSnapshot snapshot = readSettingsFile(settingsPath(gameDirectory));
  // Only the bytes that were read are overwritten: after a short file the rest of image_ keeps
  // what it held.
  std::copy(snapshot.bytes.begin(), snapshot.bytes.end(), image_.begin());
  return snapshot;
}

}  // namespace varnidex
