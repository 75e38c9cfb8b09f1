// A game directory for the settings-file tests of every platform: a scratch
// directory, a record, and what the last load of it found.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config.hpp"
#include "tests/support/scratch_dir.hpp"
#ifdef _WIN32
#include "config/windows_text.hpp"
#endif

namespace varnidex::testing_file {

namespace fs = std::filesystem;
using support::Bytes;

// Every byte differs from the default image, so each byte a load takes shows.
inline Bytes invertedDefaults(std::size_t size) {
  const Config defaults;
  Bytes bytes(size, 0xEE);
  for (std::size_t i = 0; i < size && i < Config::kImageSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(~defaults.image()[i]);
  }
  return bytes;
}

// A path as the program's functions take it: UTF-8.
inline std::string utf8(const fs::path& path) {
#ifdef _WIN32
  return windows::narrow(path.wstring());
#else
  return path.string();
#endif
}

class SettingsFile : public testing::Test {
 protected:
  fs::path file() const { return dir.settingsFile(); }
  std::string directory() const { return utf8(dir.path()); }
  void load() { loaded = record.load(directory()); }
  // Saves over what the last load found (no file, before any load).
  SaveResult save() { return record.save(directory(), loaded); }

  support::ScratchDir dir;
  Config record;
  FileSnapshot loaded;
};

// A refused save reports why and leaves the directory exactly as it found it.
class RefusedSave : public SettingsFile {
 protected:
  SaveResult expectRefused(const std::string& game, const std::string& reasonPart) {
    const auto entriesBefore = support::entriesOf(dir.path());
    record.set_cmrd_cost(1234);
    const SaveResult result = record.save(game, readSettingsFile(settingsPath(game)));
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_NE(result.reason().find(reasonPart), std::string::npos) << result.reason();
    EXPECT_EQ(support::entriesOf(dir.path()), entriesBefore);
    return result;
  }
};

}  // namespace varnidex::testing_file
