// The settings file on Windows: the path with its backslash, UTF-8 names as
// UTF-16, the replacement by a temp file, and the saves that are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/windows_text.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex {
namespace {

namespace fs = std::filesystem;
using support::Bytes;
using support::entriesOf;
using support::readBytes;
using support::writeBytes;

Bytes imageOf(const Config& record) {
  return Bytes(record.image().begin(), record.image().end());
}

Bytes invertedDefaults(std::size_t size) {
  const Config defaults;
  Bytes bytes(size, 0xEE);
  for (std::size_t i = 0; i < size && i < Config::kImageSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(~defaults.image()[i]);
  }
  return bytes;
}

fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

DWORD attributesOf(const fs::path& file) {
  return GetFileAttributesW(file.wstring().c_str());
}

class SettingsFile : public testing::Test {
 protected:
  fs::path file() const { return dir.settingsFile(); }
  std::string directory() const { return windows::narrow(dir.path().wstring()); }

  support::ScratchDir dir;
  Config record;
};

TEST(SettingsPath, IsDirectoryBackslashFileName) {
  EXPECT_EQ(settingsPath("."), ".\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:\\Games\\Space"), "C:\\Games\\Space\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:\\Games\\"), "C:\\Games\\\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:/Games"), "C:/Games\\varnidex.hst");
}

TEST_F(SettingsFile, LoadTakesUpTo174LeadingBytesOverTheDefaults) {
  const Config defaults;
  for (const std::size_t size : {0u, 10u, 17u, 174u, 200u}) {
    const Bytes bytes = invertedDefaults(size);
    writeBytes(file(), bytes);
    Config loaded;
    loaded.load(directory());
    for (std::size_t i = 0; i < Config::kImageSize; ++i) {
      ASSERT_EQ(loaded.image()[i], i < size ? bytes[i] : defaults.image()[i])
          << "byte " << i << " of a " << size << "-byte file";
    }
  }
}

TEST_F(SettingsFile, LoadWithoutAFileOrOfADirectoryKeepsTheRecord) {
  record.set_nova_delay(77);
  const Bytes before = imageOf(record);
  record.load(directory());
  fs::create_directory(file());
  record.load(directory());
  record.load(directory() + "\\missing");
  EXPECT_EQ(imageOf(record), before);
}

TEST_F(SettingsFile, SaveReplacesTheFileWithExactly174BytesAndLeavesNothingElse) {
  writeBytes(file(), invertedDefaults(200));
  record.load(directory());
  const SaveResult result = record.save(directory());
  ASSERT_TRUE(result.saved) << result.reason;
  EXPECT_EQ(result.reason, "");
  EXPECT_EQ(readBytes(file()), invertedDefaults(174));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, SaveCreatesAMissingFile) {
  record.set_missile_range(321);
  ASSERT_TRUE(record.save(directory()).saved);
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, EveryFormOfTheDirectoryReachesTheSameFile) {
  const fs::path deep = dir / std::string(120, 'a') / std::string(120, 'b');  // beyond 260
  fs::create_directories(deep);
  const std::string deepText = windows::narrow(deep.wstring());
  std::string slashes = deepText;
  for (char& ch : slashes) ch = ch == '\\' ? '/' : ch;
  for (const std::string& form : {deepText, deepText + "\\", slashes, slashes + "/"}) {
    Config edited;
    edited.set_missile_range(static_cast<std::int16_t>(form.size()));
    const SaveResult result = edited.save(form);
    ASSERT_TRUE(result.saved) << form << ": " << result.reason;
    Config reloaded;
    reloaded.load(form);
    EXPECT_EQ(reloaded.get_missile_range(), static_cast<std::int16_t>(form.size())) << form;
    EXPECT_EQ(readBytes(deep / "varnidex.hst"), imageOf(edited)) << form;
  }
}

TEST_F(SettingsFile, ADirectoryWithLettersBeyondAsciiIsNamedInUtf8) {
  const std::string name = "Spiel \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";  // "Spiel ü 日本"
  fs::create_directory(dir / utf8Path(name));
  const std::string game = directory() + "\\" + name;
  record.set_cmrd_cost(4321);
  const SaveResult result = record.save(game);
  ASSERT_TRUE(result.saved) << result.reason;
  EXPECT_EQ(readBytes(dir / utf8Path(name) / "varnidex.hst"), imageOf(record));
  Config reloaded;
  reloaded.load(game);
  EXPECT_EQ(reloaded.get_cmrd_cost(), 4321);
}

TEST_F(SettingsFile, AHiddenFileStaysHidden) {
  writeBytes(file(), invertedDefaults(174));
  ASSERT_TRUE(SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(record.save(directory()).saved);
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_NE(attributesOf(file()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A refused save reports why and leaves the directory exactly as it found it.
class RefusedSave : public SettingsFile {
 protected:
  void expectRefused(const std::string& game, const std::string& reasonPart) {
    const auto entriesBefore = entriesOf(dir.path());
    record.set_cmrd_cost(1234);
    const SaveResult result = record.save(game);
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.reason.find(reasonPart), std::string::npos) << result.reason;
    EXPECT_EQ(entriesOf(dir.path()), entriesBefore);
  }
};

TEST_F(RefusedSave, ReadOnlyFileIsLeftAsItWas) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  ASSERT_TRUE(SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  expectRefused(directory(),
                "the file is write-protected: " + windows::systemMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(readBytes(file()), old);
  EXPECT_NE(attributesOf(file()) & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RefusedSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file());
  expectRefused(directory(), "not a regular file");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(RefusedSave, MissingDirectoryIsReportedInTheSystemsWords) {
  // "The system cannot find the path specified" on Windows, "Path not found" under Wine.
  expectRefused(directory() + "\\no-such-game", windows::systemMessage(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(fs::exists(dir / "no-such-game"));
}

}  // namespace
}  // namespace varnidex
