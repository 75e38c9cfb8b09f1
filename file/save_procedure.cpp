// Loading varnidex.hst, and the one save procedure that every program uses
// to replace it, on every platform: refuse what must not be replaced, lock,
// read the file again and compare, then write it in place or put a new file
// in its place, and say what happened.
#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "config/config.hpp"
#include "config/settings_file.hpp"
#include "file/platform_file.hpp"

namespace varnidex {

namespace {

using platform::FileFacts;
using platform::LockedFile;

SaveResult savedResult() {
  SaveResult saved;
  saved.outcome = SaveOutcome::Saved;
  return saved;
}

SaveResult unfinished(std::string step, std::string path, std::string error) {
  SaveResult result = SaveResult::failure(std::move(step), std::move(path), std::move(error));
  result.outcome = SaveOutcome::Unfinished;
  return result;
}

// Puts back the old file's leading bytes after a write of written bytes
// failed part-way: only the bytes that were written are written again, so a
// limit that stopped the first write does not stop this one, and a file the
// write made longer gets its old length back. old holds up to 174 leading
// bytes of the file, which was length bytes long.
bool putBack(platform::InPlaceFile& open, const FileSnapshot& old, std::uint64_t length,
             std::size_t written, std::string& error) {
  if (old.kind != FileSnapshot::Kind::Read) {
    error = "what it held before is not known";
    return false;
  }
  const std::size_t known = std::min(written, old.bytes.size());
  std::size_t rewritten = 0;
  if (!open.write(std::span(old.bytes).first(known), rewritten, error)) return false;
  if (length < written && !open.setLength(length, error)) return false;
  return open.flush(error);
}

// Writes image over the file's leading bytes without truncating it first:
// one write at offset 0, then a longer file is shortened, then flushed. The
// file is the old or the new image after a crash at any moment, and keeps its
// links, owner, permissions and extended attributes. A write that fails
// part-way puts old (the file as read under the lock) back; where that fails
// too the result is Partial. A failure after the write is Unfinished: the
// file then holds the new image.
SaveResult writeInPlace(LockedFile& file, std::span<const std::uint8_t> image,
                        const FileSnapshot& old) {
  const std::string& path = file.path();
  std::string error;
  const std::unique_ptr<platform::InPlaceFile> open = file.openInPlace(error);
  if (!open) return SaveResult::failure("cannot open", path, error);
  auto fail = [&](const char* step) {
    std::string ignored;
    open->close(ignored);
    return SaveResult::failure(step, path, error);
  };
  std::uint64_t size = 0;
  if (!open->size(size, error)) return fail("examine");
  std::size_t written = 0;
  if (!open->write(image, written, error)) {
    std::string notPutBack;
    if (written == 0 || putBack(*open, old, size, written, notPutBack)) return fail("write");
    SaveResult partial = fail("write");
    partial.outcome = SaveOutcome::Partial;
    partial.found = file.read();
    return partial;
  }
  // From here on the file holds the new image, and a failure must say so.
  // What it holds is the program's own save, not another program's change.
  auto unfinishedAt = [&](const char* step) {
    std::string ignored;
    open->close(ignored);
    SaveResult result = unfinished(step, path, error);
    result.found = file.read();
    return result;
  };
  if (size > image.size() && !open->setLength(image.size(), error)) {
    return unfinishedAt("could not shorten");
  }
  if (!open->flush(error)) return unfinishedAt("could not flush");
  if (!open->close(error)) return unfinishedAt("could not close");
  return savedResult();
}

// Under the lock: refuses what must not be replaced, compares the file with
// what the caller expects, and puts the image in place.
SaveResult replaceLocked(LockedFile& file, std::span<const std::uint8_t> image,
                         const FileSnapshot& expected, Replace replace) {
  const std::string& path = file.path();
  const FileFacts facts = file.examine();
  if (!facts.error.empty()) return SaveResult::failure("cannot examine", path, facts.error);
  if (facts.kind == FileFacts::Kind::Other) {
    return SaveResult::failure("", path, "not a regular file");
  }
  if (!facts.protection.empty()) return SaveResult::failure("", path, facts.protection);

  // What the file holds, to compare with and to put back where a write in
  // place fails part-way.
  FileSnapshot now = file.read();
  // A file that could be read before and cannot now did not change: the
  // read failed, and says why.
  if (replace != Replace::Anything && now.kind == FileSnapshot::Kind::Unreadable &&
      expected.kind != FileSnapshot::Kind::Unreadable) {
    return SaveResult::failure("cannot read", path, now.reason);
  }
  if (replace != Replace::Anything) {
    const bool unseen =
        replace == Replace::IfUnchanged && expected.kind == FileSnapshot::Kind::Unreadable;
    if (unseen || now != expected) {
      SaveResult changed;
      changed.outcome = SaveOutcome::Changed;
      changed.found = now;
      return changed;
    }
  }

  // Left only by saves cut short: every saver holds the lock before it makes one.
  file.removeStaleTemps();
  const bool exists = facts.kind == FileFacts::Kind::Regular;
  if (exists && facts.keepInPlace) return writeInPlace(file, image, now);
  platform::Replacement replaced = file.replaceByNewFile(image, facts);
  if (replaced.inPlaceInstead) return writeInPlace(file, image, now);
  return replaced.result;
}

// The locked settings file of gameDirectory, or why there is none.
std::unique_ptr<LockedFile> lockFileOf(std::string_view gameDirectory, SaveResult& failure) {
  if (gameDirectory.empty()) {
    failure = SaveResult::failure("", "", kNoDirectory);
    return nullptr;
  }
  return platform::lockSettingsFile(settingsPath(gameDirectory), failure);
}

}  // namespace

FileSnapshot Config::load(std::string_view gameDirectory) {
  if (gameDirectory.empty()) return FileSnapshot::unreadable(kNoDirectory);
  FileSnapshot snapshot = readSettingsFile(settingsPath(gameDirectory));
  std::copy(snapshot.bytes.begin(), snapshot.bytes.end(), image_.begin());
  return snapshot;
}

SaveResult Config::save(std::string_view gameDirectory, const FileSnapshot& expected,
                        Replace replace) const {
  SaveResult failure;
  const std::unique_ptr<LockedFile> file = lockFileOf(gameDirectory, failure);
  if (!file) return failure;
  return replaceLocked(*file, image_, expected, replace);
}

SaveResult updateSettings(std::string_view gameDirectory,
                          const std::function<void(Config&)>& change) {
  SaveResult failure;
  const std::unique_ptr<LockedFile> file = lockFileOf(gameDirectory, failure);
  if (!file) return failure;
  const FileSnapshot now = file->read();
  if (now.kind == FileSnapshot::Kind::Unreadable) {
    return SaveResult::failure("cannot read", file->path(), now.reason);
  }
  Config record;
  std::copy(now.bytes.begin(), now.bytes.end(), record.image().begin());
  change(record);
  return replaceLocked(*file, record.image(), now, Replace::IfStillAsFound);
}

}  // namespace varnidex
