// The settings file on a POSIX system: the path with its slash, and what a
// save keeps of the old file (permissions, links, attributes, owner) and
// refuses, with real files in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>

#include "config/config.hpp"
#include "tests/file/save_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::testing_file {
namespace {

using support::entriesOf;
using support::imageOf;
using support::readBytes;
using support::writeBytes;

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

TEST(SettingsPath, IsDirectorySlashFileName) {
  EXPECT_EQ(settingsPath("."), "./varnidex.hst");
  EXPECT_EQ(settingsPath("/games/space"), "/games/space/varnidex.hst");
  EXPECT_EQ(settingsPath("games/"), "games//varnidex.hst");
  const std::string longDirectory(300, 'd');
  EXPECT_EQ(settingsPath(longDirectory), longDirectory + "/varnidex.hst");
}

TEST_F(SettingsFile, SeventeenByteFileSplitsTheRealSettingByByte) {
  Bytes bytes = imageOf(record);
  bytes.resize(17);
  bytes[16] = 0x34;
  writeBytes(file(), bytes);
  record.load(dir.str());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(record.get_stargate_prop_factor()), 0x3FF3333333333334u);
}

TEST_F(SettingsFile, LoadWithoutAReadableFileKeepsTheRecordAndSaysWhatItFound) {
  record.set_nova_delay(77);
  const Bytes before = imageOf(record);
  auto loadedFrom = [&](const std::string& directory) {
    const FileSnapshot found = record.load(directory);
    EXPECT_EQ(imageOf(record), before) << directory;
    return found;
  };

  EXPECT_EQ(loadedFrom(dir.str()), FileSnapshot{});  // no file at all
  EXPECT_EQ(loadedFrom((dir / "missing").string()), FileSnapshot{});
  fs::create_directory(file());
  FileSnapshot found = loadedFrom(dir.str());
  EXPECT_EQ(found.kind, FileSnapshot::Kind::Unreadable);
  EXPECT_EQ(found.reason, "not a regular file");
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);  // must not wait for a writer
  EXPECT_EQ(loadedFrom(dir.str()).reason, "not a regular file");
  fs::remove(file());
  writeBytes(dir / "plain", invertedDefaults(174));
  found = loadedFrom((dir / "plain").string());  // a file where the directory should be
  EXPECT_EQ(found.kind, FileSnapshot::Kind::Unreadable);
  EXPECT_EQ(found.reason, "Not a directory");
  // An empty name would otherwise mean /varnidex.hst.
  EXPECT_EQ(loadedFrom("").kind, FileSnapshot::Kind::Unreadable);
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

  load();
  EXPECT_STREQ(record.stargates_enabled_text(), "yes");
  EXPECT_EQ(record.get_stargates_enabled(), 7);
  EXPECT_STREQ(record.cmrd_race_text(Privateers), "bad data");
  EXPECT_EQ(record.get_fighter_skill(Federation), -150);
  EXPECT_TRUE(std::isnan(record.get_stargate_prop_factor()));

  const SaveResult result = save();
  EXPECT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(readBytes(file()), original);
}

TEST_F(SettingsFile, SaveCreatesAMissingFileWithTheUsualPermissions) {
  const mode_t previous = ::umask(022);
  const SaveResult result = save();
  ::umask(previous);
  ASSERT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(permissionsOf(file()), 0644u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, SaveKeepsThePermissionBitsOfTheOldFile) {
  writeBytes(file(), invertedDefaults(174));
  fs::permissions(file(), fs::perms(0660));  // group write, which the umask would take away
  load();
  const mode_t previous = ::umask(022);
  const SaveResult result = save();
  ::umask(previous);
  ASSERT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(permissionsOf(file()), 0660u);
}

TEST_F(SettingsFile, SaveWorksWithALongDirectoryAndATrailingSlash) {
  const fs::path deep = dir / std::string(70, 'a') / std::string(70, 'b');
  fs::create_directories(deep);
  const std::string withSlash = deep.string() + "/";
  ASSERT_GT(withSlash.size(), 66u);
  record.set_missile_range(321);

  ASSERT_TRUE(record.save(withSlash, {}).saved());
  Config reloaded;
  reloaded.load(withSlash);
  EXPECT_EQ(reloaded.get_missile_range(), 321);
  EXPECT_EQ(readBytes(deep / "varnidex.hst"), imageOf(record));
}

TEST_F(SettingsFile, SymlinkedFileStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(dir / "real");
  writeBytes(dir / "real" / "target.hst", invertedDefaults(174));
  fs::create_symlink("real/target.hst", file());
  load();

  ASSERT_TRUE(save().saved());

  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(fs::read_symlink(file()), "real/target.hst");
  EXPECT_EQ(readBytes(dir / "real" / "target.hst"), imageOf(record));
  EXPECT_EQ(entriesOf(dir / "real"), std::vector<std::string>{"target.hst"});
}

TEST_F(SettingsFile, ATempNameThatIsTakenIsNamedInTheReason) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  load();
  const fs::path temp = dir / ("varnidex.hst.tmp-" + std::to_string(::getpid()));
  fs::create_directory(temp);
  const SaveResult result = save();
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  EXPECT_EQ(result.reason(), "cannot create " + temp.string() + ": File exists");
  EXPECT_EQ(readBytes(file()), old);
}

// Every extended attribute of a file and its value.
std::map<std::string, std::string> attributesOf(const fs::path& file) {
  std::map<std::string, std::string> found;
  std::string names(4096, '\0');
  const ssize_t size = ::listxattr(file.c_str(), names.data(), names.size());
  EXPECT_GE(size, 0) << std::strerror(errno);
  names.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    std::string value(4096, '\0');
    const ssize_t length = ::getxattr(file.c_str(), names.c_str() + at, value.data(), value.size());
    value.resize(static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    found[names.c_str() + at] = value;
  }
  return found;
}

// An access ACL as the kernel stores it: the owner, nobody and the group
// may read and write, others read.
std::string aclGivingNobodyWrite() {
  std::string acl;
  auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);  // the format's version
  const std::uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF},
                                      {0x02, 6, 65534},
                                      {0x04, 6, 0xFFFFFFFF},
                                      {0x10, 6, 0xFFFFFFFF},
                                      {0x20, 4, 0xFFFFFFFF}};  // owner, nobody, group, mask, others
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return acl;
}

// A save by rename copies the attributes (ACLs and security labels are
// attributes too) onto the new file before it takes the old one's place, so
// the file stays what it was and every reader sees the old or the new bytes.
TEST_F(SettingsFile, AFileWithExtendedAttributesKeepsThemAndIsStillReplacedWhole) {
  writeBytes(file(), invertedDefaults(174));
  if (::setxattr(file().c_str(), "user.note", "x", 1, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  }
  const std::string acl = aclGivingNobodyWrite();
  const bool withAcl =
      ::setxattr(file().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const auto before = attributesOf(file());
  EXPECT_EQ(before.count("system.posix_acl_access"), withAcl ? 1u : 0u);
  const auto inode = fs::status(file()).permissions();
  struct stat old {};
  ASSERT_EQ(::stat(file().c_str(), &old), 0);
  load();
  record.set_nova_delay(3);
  const SaveResult result = save();
  ASSERT_TRUE(result.saved()) << result.reason();
  struct stat now {};
  ASSERT_EQ(::stat(file().c_str(), &now), 0);
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(attributesOf(file()), before);
  EXPECT_EQ(fs::status(file()).permissions(), inode);
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

TEST_F(SettingsFile, RootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  writeBytes(file(), invertedDefaults(174));
  ASSERT_EQ(::chown(file().c_str(), 65534, 65534), 0);
  load();
  record.set_nova_delay(9);
  ASSERT_TRUE(save().saved());
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

// A save holds an exclusive lock on the file while it writes in place; the
// programs' own reads wait for it, so none sees half of a write.
TEST_F(SettingsFile, AReadWaitsForTheSaveThatHoldsTheFile) {
  const Bytes before = invertedDefaults(174);
  writeBytes(file(), before);
  const int saver = ::open(file().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(saver, 0);
  ASSERT_EQ(::flock(saver, LOCK_EX), 0);
  std::future<FileSnapshot> read =
      std::async(std::launch::async, [&] { return readSettingsFile(file().string()); });
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  const Bytes after = imageOf(Config{});
  ASSERT_EQ(::pwrite(saver, after.data(), after.size(), 0), 174);
  ::close(saver);  // the save ends
  EXPECT_EQ(read.get().bytes, after);
}

TEST_F(SettingsFile, AFileThatCouldNotBeReadIsNotReplacedUnseenOnceItCanBe) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  load();
  ASSERT_EQ(loaded.kind, FileSnapshot::Kind::Unreadable);
  fs::remove(file());
  writeBytes(file(), invertedDefaults(174));
  // Even a file that is readable by now: what it holds was never shown.
  const SaveResult result = save();
  EXPECT_EQ(result.outcome, SaveOutcome::Changed);
  EXPECT_EQ(result.found.kind, FileSnapshot::Kind::Read);
  EXPECT_EQ(readBytes(file()), invertedDefaults(174));
}

TEST_F(RefusedSave, WriteProtectedFileIsLeftAsItWas) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  fs::permissions(file(), fs::perms(0444));
  expectRefused(directory(), "write-protected");
  EXPECT_EQ(readBytes(file()), old);
  EXPECT_EQ(permissionsOf(file()), 0444u);
}

TEST_F(RefusedSave, FifoInPlaceOfTheFileIsLeftAlone) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  expectRefused(directory(), "not a regular file");
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(RefusedSave, LinkThatLoopsIsReported) {
  fs::create_symlink("varnidex.hst", file());
  expectRefused(directory(), "Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(file()));
}

}  // namespace
}  // namespace varnidex::testing_file
