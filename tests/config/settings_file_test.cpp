// The settings file on disk: where it is, how much of it a load takes, and
// what a save leaves behind, with real files in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>

#include "config/config.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex {
namespace {

namespace fs = std::filesystem;
using support::Bytes;
using support::entriesOf;
using support::imageOf;
using support::readBytes;
using support::writeBytes;

// Every byte differs from the default image, so each byte a load takes shows.
Bytes invertedDefaults(std::size_t size) {
  const Config defaults;
  Bytes bytes(size, 0xEE);
  for (std::size_t i = 0; i < size && i < Config::kImageSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(~defaults.image()[i]);
  }
  return bytes;
}

void putWord(Bytes& bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

mode_t permissionsOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

class SettingsFile : public testing::Test {
 protected:
  fs::path file() const { return dir.settingsFile(); }

  support::ScratchDir dir;
  Config record;
};

TEST(SettingsPath, IsDirectorySlashFileName) {
  EXPECT_EQ(settingsPath("."), "./varnidex.hst");
  EXPECT_EQ(settingsPath("/games/space"), "/games/space/varnidex.hst");
  EXPECT_EQ(settingsPath("games/"), "games//varnidex.hst");
  const std::string longDirectory(300, 'd');
  EXPECT_EQ(settingsPath(longDirectory), longDirectory + "/varnidex.hst");
}

class LoadOfSize : public SettingsFile, public testing::WithParamInterface<std::size_t> {};

TEST_P(LoadOfSize, FileBytesReplaceLeadingBytesAndDefaultsStayBehind) {
  const std::size_t size = GetParam();
  const Bytes file_bytes = invertedDefaults(size);
  writeBytes(file(), file_bytes);
  const Config defaults;

  record.load(dir.str());

  for (std::size_t i = 0; i < Config::kImageSize; ++i) {
    const std::uint8_t expected = i < size ? file_bytes[i] : defaults.image()[i];
    ASSERT_EQ(record.image()[i], expected) << "byte " << i << " of a " << size << "-byte file";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadOfSize, testing::Values(0, 1, 10, 17, 173, 174, 200));

TEST_F(SettingsFile, SeventeenByteFileSplitsTheRealSettingByByte) {
  Bytes bytes = imageOf(record);
  bytes.resize(17);
  bytes[16] = 0x34;
  writeBytes(file(), bytes);
  record.load(dir.str());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(record.get_stargate_prop_factor()), 0x3FF3333333333334u);
}

TEST_F(SettingsFile, LoadWithoutAReadableFileKeepsTheRecord) {
  record.set_nova_delay(77);
  const Bytes before = imageOf(record);

  record.load(dir.str());  // no file at all
  fs::create_directory(file());
  record.load(dir.str());
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);  // must not wait for a writer
  record.load(dir.str());
  record.load((dir / "missing").string());

  EXPECT_EQ(imageOf(record), before);
}

TEST_F(SettingsFile, OddValuesSurviveALoadAndSaveByteForByte) {
  Bytes original = invertedDefaults(Config::kImageSize);
  putWord(original, 0, 7);         // stargates_enabled, a flag
  putWord(original, 72 + 8, 5);    // cmrd_race of the Privateers
  putWord(original, 38, -150);     // fighter_skill of the Federation
  putWord(original, 172, -32768);  // missile_damage
  const Bytes nan{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x7F};  // a signalling NaN
  std::copy(nan.begin(), nan.end(), original.begin() + 16);
  writeBytes(file(), original);

  record.load(dir.str());
  EXPECT_STREQ(record.stargates_enabled_text(), "yes");
  EXPECT_EQ(record.get_stargates_enabled(), 7);
  EXPECT_STREQ(record.cmrd_race_text(Privateers), "bad data");
  EXPECT_EQ(record.get_fighter_skill(Federation), -150);
  EXPECT_TRUE(std::isnan(record.get_stargate_prop_factor()));

  const SaveResult result = record.save(dir.str());
  EXPECT_TRUE(result.saved) << result.reason;
  EXPECT_EQ(result.reason, "");
  EXPECT_EQ(readBytes(file()), original);
}

TEST_F(SettingsFile, SaveOfAShortFileWritesTheWholeRecord) {
  writeBytes(file(), invertedDefaults(10));
  record.load(dir.str());
  ASSERT_TRUE(record.save(dir.str()).saved);
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(readBytes(file()).size(), Config::kImageSize);
}

TEST_F(SettingsFile, SaveOverALongerFileLeaves174Bytes) {
  writeBytes(file(), invertedDefaults(200));
  record.load(dir.str());
  ASSERT_TRUE(record.save(dir.str()).saved);
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

TEST_F(SettingsFile, SaveCreatesAMissingFileWithTheUsualPermissions) {
  const mode_t previous = ::umask(022);
  const SaveResult result = record.save(dir.str());
  ::umask(previous);
  ASSERT_TRUE(result.saved) << result.reason;
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(permissionsOf(file()), 0644u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, SaveKeepsThePermissionBitsOfTheOldFile) {
  writeBytes(file(), invertedDefaults(174));
  fs::permissions(file(), fs::perms(0660));  // group write, which the umask would take away
  const mode_t previous = ::umask(022);
  const SaveResult result = record.save(dir.str());
  ::umask(previous);
  ASSERT_TRUE(result.saved) << result.reason;
  EXPECT_EQ(permissionsOf(file()), 0660u);
}

TEST_F(SettingsFile, SaveWorksWithALongDirectoryAndATrailingSlash) {
  const fs::path deep = dir / std::string(70, 'a') / std::string(70, 'b');
  fs::create_directories(deep);
  const std::string withSlash = deep.string() + "/";
  ASSERT_GT(withSlash.size(), 66u);
  record.set_missile_range(321);

  ASSERT_TRUE(record.save(withSlash).saved);
  Config reloaded;
  reloaded.load(withSlash);
  EXPECT_EQ(reloaded.get_missile_range(), 321);
  EXPECT_EQ(readBytes(deep / "varnidex.hst"), imageOf(record));
}

TEST_F(SettingsFile, SymlinkedFileStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(dir / "real");
  writeBytes(dir / "real" / "target.hst", invertedDefaults(174));
  fs::create_symlink("real/target.hst", file());

  ASSERT_TRUE(record.save(dir.str()).saved);

  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(fs::read_symlink(file()), "real/target.hst");
  EXPECT_EQ(readBytes(dir / "real" / "target.hst"), imageOf(record));
  EXPECT_EQ(entriesOf(dir / "real"), std::vector<std::string>{"target.hst"});
}

TEST_F(SettingsFile, StaleTempFileFromACrashedSaveDoesNotBlock) {
  writeBytes(dir / "varnidex.hst.tmp", Bytes(50, 0x11));
  ASSERT_TRUE(record.save(dir.str()).saved);
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

// A refused save reports why and leaves the directory exactly as it found it.
class RefusedSave : public SettingsFile {
 protected:
  void expectRefused(const std::string& reasonPart) {
    const auto entriesBefore = entriesOf(dir.path());
    record.set_cmrd_cost(1234);
    const SaveResult result = record.save(dir.str());
    EXPECT_FALSE(result.saved);
    EXPECT_NE(result.reason.find(reasonPart), std::string::npos) << result.reason;
    EXPECT_EQ(entriesOf(dir.path()), entriesBefore);
  }
};

TEST_F(RefusedSave, WriteProtectedFileIsLeftAsItWas) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  fs::permissions(file(), fs::perms(0444));
  expectRefused("write-protected");
  EXPECT_EQ(readBytes(file()), old);
  EXPECT_EQ(permissionsOf(file()), 0444u);
}

TEST_F(RefusedSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file());
  expectRefused("not a regular file");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(RefusedSave, FifoInPlaceOfTheFileIsLeftAlone) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  expectRefused("not a regular file");
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(RefusedSave, LinkThatLoopsIsReported) {
  fs::create_symlink("varnidex.hst", file());
  expectRefused("Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(SettingsFile, SaveIntoAMissingDirectoryCreatesNothing) {
  const fs::path missing = dir / "no-such-game";
  const SaveResult result = record.save(missing.string());
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.reason.find("No such file or directory"), std::string::npos) << result.reason;
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace varnidex
