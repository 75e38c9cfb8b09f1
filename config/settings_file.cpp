// The settings file's path, and the snapshot and result types, which every
// platform shares.
#include "config/settings_file.hpp"

#ifdef _WIN32
#include "config/windows_text.hpp"
#endif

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
#ifdef _WIN32
  // "Z:" is the current folder of drive Z, which a separator after it would
  // make the drive's root: the path starts from that folder's full name.
  const bool bareDrive = gameDirectory.size() == 2 && gameDirectory[1] == ':' &&
                         ((gameDirectory[0] >= 'A' && gameDirectory[0] <= 'Z') ||
                          (gameDirectory[0] >= 'a' && gameDirectory[0] <= 'z'));
  if (bareDrive) {
    std::string folder = windows::narrow(windows::fullPath(windows::widen(gameDirectory)));
    if (folder.empty()) return std::string(gameDirectory).append(kSettingsFileName);
    if (!folder.ends_with(kPathSeparator)) folder += kPathSeparator;
    return folder.append(kSettingsFileName);
  }
#endif
  std::string path(gameDirectory);
  path += kPathSeparator;
  path += kSettingsFileName;
  return path;
}

std::string mendTrailingQuote(std::string& gameDirectory) {
#ifdef _WIN32
  if (!gameDirectory.ends_with('"')) return {};
  const std::string given = gameDirectory;
  gameDirectory.back() = kPathSeparator;
  return "note: using " + gameDirectory + " for " + given + " (Windows' quoting)";
#else
  static_cast<void>(gameDirectory);
  return {};
#endif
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
