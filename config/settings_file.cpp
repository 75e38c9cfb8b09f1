// The settings file's path, and the snapshot and result types, which every
// platform shares.
#include "config/settings_file.hpp"

namespace varnidex {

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

SaveResult SaveResult::failure(std::string step, std::string path, std::string error) {
  SaveResult result;
  result.outcome = SaveOutcome::Failed;
  result.step = std::move(step);
  result.path = std::move(path);
  result.error = std::move(error);
  return result;
}

std::string SaveResult::reason() const {
  std::string text = step;
  if (!path.empty()) {
    if (!text.empty()) text += ' ';
    text += path;
  }
  if (!text.empty()) text += ": ";
  return text + error;
}

}  // namespace varnidex
