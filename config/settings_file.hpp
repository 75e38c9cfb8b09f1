// What a program learns from reading varnidex.hst and from saving over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnidex {

inline constexpr std::string_view kSettingsFileName = "varnidex.hst";
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
// What an empty game directory argument is refused with.
inline constexpr const char* kNoDirectory = "the game directory is an empty name";
// The settings file of a game directory: the directory, the separator of
// the platform (/, or \ on Windows), the file name. On Windows a bare drive
// letter ("Z:") is the current folder of that drive, by its full name.
std::string settingsPath(std::string_view gameDirectory);
// Windows' quoting makes a \ before the closing quote into a " ("C:\Games\"
// arrives as C:\Games"), and no Windows name holds a ": a game directory that
// ends in one gets its \ back, and the note to show says so. Elsewhere a " is
// a character like any other and nothing changes: no note.
std::string mendTrailingQuote(std::string& gameDirectory);

// The settings file as a program read it: the leading bytes it took, no file
// at all, or a file that is there but could not be read, and why.
struct FileSnapshot {
  enum class Kind : std::uint8_t { Missing, Read, Unreadable };
  Kind kind = Kind::Missing;
  std::vector<std::uint8_t> bytes;  // up to 174 leading bytes, when Read
  std::string reason;               // the system's words, when Unreadable
  // The file's whole length, when Read: bytes appended beyond the 174 that
  // are read are a change too.
  std::uint64_t length = 0;

  // A file that is there but could not be read, and why.
  static FileSnapshot unreadable(std::string reason);

  bool operator==(const FileSnapshot&) const = default;
};

// Reads up to 174 leading bytes of the file at path. Only a regular file is
// read: a FIFO or a device would block or never end. Each platform's file
// code provides it.
FileSnapshot readSettingsFile(const std::string& path);

// A save that has waited this long for another program's save calls the
// notice set here, once, so that the user learns why nothing moves (the
// editor says so on its status row). No notice is set at first.
inline constexpr int kSaveWaitNoticeMilliseconds = 500;
void setSaveWaitNotice(void (*notice)());
// Called by the lock's wait when it has waited kSaveWaitNoticeMilliseconds.
void noticeSaveWait();

// What a save may replace.
enum class Replace : std::uint8_t {
  // Only the file as it was read: another program's save, or a file that
  // could not be read, is never replaced unseen.
  IfUnchanged,
  // The file as an earlier save found it, after the user said to replace it.
  IfStillAsFound,
  // Whatever stands there (varnidex-cli init --force).
  Anything,
};

enum class SaveOutcome : std::uint8_t {
  Saved,
  Changed,  // the file is not as expected; nothing was written
  Failed,   // nothing was written, or the old file stands; reason() says why
  // The new image is in the file, written in place, but what makes it safe
  // (shortening a longer file, the flush) failed; reason() says which.
  Unfinished,
  // A write in place failed part-way and the old bytes could not be put
  // back: the file holds part of the new image; found is what it holds.
  Partial,
};

struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Failed;
  // Failed: what was being done, the file or directory it was done to, and the
  // system's words: "write", "/games/3/varnidex.hst.tmp-812", "No space left on device".
  // Unfinished: what could not be done after the write: "could not flush", ...
  std::string step;
  std::string path;
  std::string error;
  FileSnapshot found;  // Changed, Unfinished, Partial: the file as it stands now

  // Nothing written: what failed, on what, and the system's words.
  static SaveResult failure(std::string step, std::string path, std::string error);

  bool saved() const { return outcome == SaveOutcome::Saved; }
  // "STEP PATH: ERROR", or "PATH: ERROR" without a step.
  std::string reason() const;
};

}  // namespace varnidex
