// The settings file on disk: where it is, how much of it a load takes, and
// what a save leaves behind, with real files in a scratch directory.
#include <gtest/gtest.h>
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
  // Bytes past the record stay 0xEE. With size 200 those are the last 26, which a load has to
  // leave out.
  Bytes bytes(size, 0xEE);
  for (std::size_t i = 0; i < size && i < Config::kImageSize; ++i) {
    // The operand of ~ is promoted to int, so the cast is needed to keep just the low eight bits:
    // 0x01 becomes 0xFE.
    bytes[i] = static_cast<std::uint8_t>(~defaults.image()[i]);
  }
  return bytes;
}

// Stores a signed word as the file has it, low byte first: -150 is 0xFF6A and becomes 6A FF.
// Nothing checks the range, so offset + 1 must lie inside bytes.
void putWord(Bytes& bytes, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// stat() follows a link, so this reports on the target. The mask drops the file type and keeps the
// set-id and sticky bits with the permissions. When stat() fails, the test is marked failed and
// the result is 0.
mode_t permissionsOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own directory object,
// a default record and a snapshot that says "no file". load() fills the snapshot and save() hands
// it back, which is how a save can tell whether the file changed in between.
class SettingsFile : public testing::Test {
 protected:
  fs::path file() const { return dir.settingsFile(); }
  void load() { loaded = record.load(dir.str()); }
  // Saves over what the last load found (no file, before any load).
  SaveResult save() { return record.save(dir.str(), loaded); }

  support::ScratchDir dir;
  Config record;
  FileSnapshot loaded;
};

TEST(SettingsPath, IsDirectorySlashFileName) {
  EXPECT_EQ(settingsPath("."), "./varnidex.hst");
  EXPECT_EQ(settingsPath("/games/space"), "/games/space/varnidex.hst");
  // The name is appended as it is, without tidying a slash that is already there. The system
  // treats the double slash as one.
  EXPECT_EQ(settingsPath("games/"), "games//varnidex.hst");
  // A directory of 300 characters must come through uncut, which a short fixed buffer would not
  // allow.
  const std::string longDirectory(300, 'd');
  EXPECT_EQ(settingsPath(longDirectory), longDirectory + "/varnidex.hst");
}

class LoadOfSize : public SettingsFile, public testing::WithParamInterface<std::size_t> {};

TEST_P(LoadOfSize, FileBytesReplaceLeadingBytesAndDefaultsStayBehind) {
  const std::size_t size = GetParam();
  const Bytes file_bytes = invertedDefaults(size);
  writeBytes(file(), file_bytes);
  const Config defaults;

  load();
  EXPECT_EQ(loaded.kind, FileSnapshot::Kind::Read);
  // The snapshot holds no more than the record can take, so a 200-byte file is remembered by its
  // first 174 bytes.
  EXPECT_EQ(loaded.bytes,
            Bytes(file_bytes.begin(), file_bytes.begin() + static_cast<long>(std::min<std::size_t>(
                                                               size, Config::kImageSize))));

  for (std::size_t i = 0; i < Config::kImageSize; ++i) {
    const std::uint8_t expected = i < size ? file_bytes[i] : defaults.image()[i];
    // Stops at the first wrong byte instead of reporting up to 174 of them.
    ASSERT_EQ(record.image()[i], expected) << "byte " << i << " of a " << size << "-byte file";
  }
}

// An empty file still counts as read. 17 ends one byte into the real setting at 16 to 23, 173 cuts
// the last word in half, so that its high byte stays the default, and 174 and 200 are the exact
// and the overlong file.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadOfSize, testing::Values(0, 1, 10, 17, 173, 174, 200));

TEST_F(SettingsFile, SeventeenByteFileSplitsTheRealSettingByByte) {
  Bytes bytes = imageOf(record);
  bytes.resize(17);
  // Byte 16 is the lowest byte of the double, whose default is 0x33. The seven bytes above it come
  // from the defaults, so only the last hex digit of the value moves, from 3 to 4. The check
  // compares bits because the two doubles are neighbours.
  bytes[16] = 0x34;
  writeBytes(file(), bytes);
  record.load(dir.str());
  EXPECT_EQ(std::bit_cast<std::uint64_t>(record.get_stargate_prop_factor()), 0x3FF3333333333334u);
}

TEST_F(SettingsFile, LoadWithoutAReadableFileKeepsTheRecordAndSaysWhatItFound) {
  // 77 makes the record differ from the defaults, so a load that reset the record before it failed
  // would be caught.
  record.set_nova_delay(77);
  const Bytes before = imageOf(record);
  auto loadedFrom = [&](const std::string& directory) {
    const FileSnapshot found = record.load(directory);
    EXPECT_EQ(imageOf(record), before) << directory;
    return found;
  };

  EXPECT_EQ(loadedFrom(dir.str()), FileSnapshot{});  // no file at all
  // A directory that does not exist gives the same result as a missing file, not an error. It is
  // the save that reports the directory.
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
  // The path now runs through a regular file, which the system reports as ENOTDIR. That is told
  // apart from a file that is merely absent.
  found = loadedFrom((dir / "plain").string());  // a file where the directory should be
  EXPECT_EQ(found.kind, FileSnapshot::Kind::Unreadable);
  EXPECT_EQ(found.reason, "Not a directory");
  // An empty name would otherwise mean /varnidex.hst.
  EXPECT_EQ(loadedFrom("").kind, FileSnapshot::Kind::Unreadable);
}

TEST_F(SettingsFile, OddValuesSurviveALoadAndSaveByteForByte) {
  // Starting from the inverted image keeps the words not set below away from their defaults, so a
  // save that fell back to a default would show.
  Bytes original = invertedDefaults(Config::kImageSize);
  putWord(original, 0, 7);         // stargates_enabled, a flag
  putWord(original, 72 + 8, 5);    // cmrd_race of the Privateers
  putWord(original, 38, -150);     // fighter_skill of the Federation
  putWord(original, 172, -32768);  // missile_damage
  // Quieting this NaN would set one bit and turn F4 into FC, so the bytes survive only if they are
  // copied without arithmetic on the double.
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
  // Compares with the bytes put on disk at the start, not with the record, so a value tidied by
  // the load is caught as well as one tidied by the save.
  EXPECT_EQ(readBytes(file()), original);
}

TEST_F(SettingsFile, SaveOfAShortFileWritesTheWholeRecord) {
  writeBytes(file(), invertedDefaults(10));
  // The load takes ten bytes, five words, and leaves the defaults in the other 164. The save then
  // writes the mixed record in full.
  load();
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(readBytes(file()).size(), Config::kImageSize);
}

TEST_F(SettingsFile, SaveOverALongerFileLeaves174Bytes) {
  writeBytes(file(), invertedDefaults(200));
  load();
  // The 26 bytes past the record must go. Writing 174 bytes over the old contents without
  // shortening the file would leave them there.
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

TEST_F(SettingsFile, SaveCreatesAMissingFileWithTheUsualPermissions) {
  // The umask belongs to the whole process. Setting it to 022 makes the result independent of the
  // caller's shell: 0666 without 022 is 0644.
  const mode_t previous = ::umask(022);
  const SaveResult result = save();
  ::umask(previous);
  ASSERT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(permissionsOf(file()), 0644u);
  // The listing shows that the temp file used for the save is gone as well.
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, SaveKeepsThePermissionBitsOfTheOldFile) {
  writeBytes(file(), invertedDefaults(174));
  fs::permissions(file(), fs::perms(0660));  // group write, which the umask would take away
  load();
  // The old mask is put back before the first ASSERT, because a failing ASSERT returns at once and
  // would leave 022 in force for later tests.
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

  // An empty snapshot means that no file was there, which is true of the new directory, so the
  // save goes ahead.
  ASSERT_TRUE(record.save(withSlash, {}).saved());
  Config reloaded;
  reloaded.load(withSlash);
  EXPECT_EQ(reloaded.get_missile_range(), 321);
  EXPECT_EQ(readBytes(deep / "varnidex.hst"), imageOf(record));
}

TEST_F(SettingsFile, SymlinkedFileStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(dir / "real");
  writeBytes(dir / "real" / "target.hst", invertedDefaults(174));
  // A relative target counts from the directory of the link, not from the working directory of the
  // process.
  fs::create_symlink("real/target.hst", file());
  load();

  ASSERT_TRUE(save().saved());

  // Renaming a temp file onto the link itself would have put a plain file in its place. The link
  // has to be resolved first, and the listing of "real" checks that no temp file stays beside the
  // target.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(fs::read_symlink(file()), "real/target.hst");
  EXPECT_EQ(readBytes(dir / "real" / "target.hst"), imageOf(record));
  EXPECT_EQ(entriesOf(dir / "real"), std::vector<std::string>{"target.hst"});
}

TEST_F(SettingsFile, TempFilesLeftByCrashedSavesGoAndNothingElseDoes) {
  for (const char* stale : {"varnidex.hst.tmp-1", "varnidex.hst.tmp-4194304"}) {
    writeBytes(dir / stale, Bytes(50, 0x11));
  }
  // These names come close to the pattern but miss it: another prefix, no dash, no digits after
  // the dash, or a letter among them. Only the full file name followed by ".tmp-" and nothing but
  // digits may be cleared away.
  const std::vector<std::string> kept{"notes.tmp-1",           "varnidex.hst.tmp",
                                      "varnidex.hst.tmp-",     "varnidex.hst.tmp-12a",
                                      "varnidex.hst.tmp-dir9", "xvarnidex.hst.tmp-1"};
  for (const std::string& name : kept) writeBytes(dir / name, Bytes(3, 0x22));
  fs::create_directory(dir / "varnidex.hst.tmp-77");  // of the pattern, but no file
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  std::vector<std::string> expected = kept;
  expected.push_back("varnidex.hst");
  expected.push_back("varnidex.hst.tmp-77");
  // The names are compared in sorted order, so what was appended has to be sorted in.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(dir.path()), expected);
}

TEST_F(SettingsFile, ATempNameThatIsTakenIsNamedInTheReason) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  load();
  // A save names its temp file after the process id. The directory that takes the name here is not
  // cleared as a leftover, so creating the temp file fails. If the naming changes, this line has
  // to follow.
  const fs::path temp = dir / ("varnidex.hst.tmp-" + std::to_string(::getpid()));
  fs::create_directory(temp);
  const SaveResult result = save();
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  EXPECT_EQ(result.reason(), "cannot create " + temp.string() + ": File exists");
  EXPECT_EQ(readBytes(file()), old);
}

// A second name of the file must see the new bytes too, so the file is
// written in place, not replaced.
TEST_F(SettingsFile, AHardLinkedFileIsWrittenInPlaceAndKeepsItsLinks) {
  // A file written in place has to grow from 10 bytes, keep its length at 174 and shrink from 200.
  for (const std::size_t size : {10u, 174u, 200u}) {
    SCOPED_TRACE(std::to_string(size) + "-byte file");
    // Both names must go before the next round, because create_hard_link() throws when the new
    // name exists. Removing a missing file is no error, so the first round passes too.
    fs::remove(file());
    fs::remove(dir / "other-name.hst");
    writeBytes(file(), invertedDefaults(size));
    fs::create_hard_link(file(), dir / "other-name.hst");
    const auto permissions = fs::status(file()).permissions();
    struct stat before {};
    ASSERT_EQ(::stat(file().c_str(), &before), 0);
    load();
    // The size doubles as a value that is new in each round, so the comparison also shows that
    // this round's record was written.
    record.set_nova_delay(static_cast<std::int16_t>(size));

    ASSERT_TRUE(save().saved());
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    // The same inode number shows that the file was written and not exchanged for a new one. The
    // link count of 2 shows that the other name still belongs to it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(fs::status(file()).permissions(), permissions);
    EXPECT_EQ(readBytes(file()), imageOf(record));
    EXPECT_EQ(readBytes(dir / "other-name.hst"), imageOf(record));
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"other-name.hst", "varnidex.hst"}));
  }
}

// A new file would lose them (ACLs are extended attributes too), so the
// file is written in place.
TEST_F(SettingsFile, AFileWithExtendedAttributesKeepsThem) {
  writeBytes(file(), invertedDefaults(174));
  // One byte is stored without a terminator. Reading it back into a zeroed buffer is what makes it
  // a C string.
  if (::setxattr(file().c_str(), "user.note", "x", 1, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
  }
  load();
  record.set_nova_delay(3);
  ASSERT_TRUE(save().saved());
  char note[8] = {};
  EXPECT_EQ(::getxattr(file().c_str(), "user.note", note, sizeof note), 1);
  EXPECT_EQ(std::string(note), "x");
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

TEST_F(SettingsFile, RootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  writeBytes(file(), invertedDefaults(174));
  // Only root may give a file away. A replacement created by root would belong to root, so the
  // owner and group have to be carried over, or the user could lose access to the file.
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

// Another program saved between this program's load and its save.
struct ChangeMeanwhile {
  // Becomes part of the test's name, so it must be unique and consist of letters, digits or
  // underscores.
  const char* name;
  std::function<void(const fs::path& file)> before;  // the file as this program read it
  std::function<void(const fs::path& file)> change;
};

class CompareBeforeReplace : public SettingsFile,
                             public testing::WithParamInterface<ChangeMeanwhile> {};

TEST_P(CompareBeforeReplace, TheChangedFileIsNotReplacedUntilItIsAgreedTo) {
  GetParam().before(file());
  load();
  record.set_nova_chance(42);
  GetParam().change(file());
  // Read after the change, this is what the save should find. In the "Removed" case it is the
  // snapshot that stands for no file.
  const FileSnapshot changed = readSettingsFile(file().string());
  const auto entries = entriesOf(dir.path());

  const SaveResult refused = save();
  EXPECT_EQ(refused.outcome, SaveOutcome::Changed);
  // The refusal hands back what is on disk now, so the caller can show it and pass the same
  // snapshot to the next save.
  EXPECT_EQ(refused.found, changed);
  EXPECT_EQ(readSettingsFile(file().string()), changed);
  EXPECT_EQ(entriesOf(dir.path()), entries);

  // What a second F10 does: replace the file as the first one found it.
  const SaveResult replaced = record.save(dir.str(), refused.found, Replace::IfStillAsFound);
  ASSERT_TRUE(replaced.saved()) << replaced.reason();
  EXPECT_EQ(readBytes(file()), imageOf(record));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CompareBeforeReplace,
    testing::Values(
        ChangeMeanwhile{"OneByte", [](const fs::path& f) { writeBytes(f, invertedDefaults(174)); },
                        [](const fs::path& f) {
                          Bytes bytes = invertedDefaults(174);
                          // Flips a single bit and leaves the length alone, so only comparing the
                          // contents can reveal the change.
                          bytes[100] ^= 1;
                          writeBytes(f, bytes);
                        }},
        ChangeMeanwhile{"Created", [](const fs::path&) {},
                        [](const fs::path& f) { writeBytes(f, invertedDefaults(174)); }},
        ChangeMeanwhile{"Removed", [](const fs::path& f) { writeBytes(f, invertedDefaults(174)); },
                        [](const fs::path& f) { fs::remove(f); }},
        ChangeMeanwhile{"Shortened",
                        [](const fs::path& f) { writeBytes(f, invertedDefaults(174)); },
                        [](const fs::path& f) { writeBytes(f, invertedDefaults(173)); }}),
    [](const testing::TestParamInfo<ChangeMeanwhile>& row) { return std::string(row.param.name); });

TEST_F(SettingsFile, AFileThatCouldNotBeReadIsNotReplacedUnseenOnceItCanBe) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  load();
  // ASSERT, because the rest says nothing unless the load really failed to read the file.
  ASSERT_EQ(loaded.kind, FileSnapshot::Kind::Unreadable);
  fs::remove(file());
  writeBytes(file(), invertedDefaults(174));
  // Even a file that is readable by now: what it holds was never shown.
  const SaveResult result = save();
  // A snapshot of an unreadable file matches no contents, so the save reports a change instead of
  // overwriting something the user has not seen.
  EXPECT_EQ(result.outcome, SaveOutcome::Changed);
  EXPECT_EQ(result.found.kind, FileSnapshot::Kind::Read);
  EXPECT_EQ(readBytes(file()), invertedDefaults(174));
}

TEST_F(SettingsFile, UpdateReadsChangesAndWritesTheFile) {
  Config old;
  old.set_nova_delay(12);
  writeBytes(file(), imageOf(old));
  // The callback runs between reading and writing, on a record that already holds the file's
  // values. That is why 12 is visible here and still in the file afterwards.
  const SaveResult result = updateSettings(dir.str(), [](Config& c) {
    EXPECT_EQ(c.get_nova_delay(), 12);
    c.set_nova_chance(3);
  });
  ASSERT_TRUE(result.saved()) << result.reason();
  old.set_nova_chance(3);
  EXPECT_EQ(readBytes(file()), imageOf(old));

  fs::remove(file());
  fs::create_directory(file());
  // Shows whether the callback ran. With a file that cannot be read it must not, as it would be
  // changing a record that does not reflect the file.
  bool changed = false;
  const SaveResult refused = updateSettings(dir.str(), [&](Config&) { changed = true; });
  EXPECT_EQ(refused.reason(), "cannot read " + file().string() + ": not a regular file");
  EXPECT_FALSE(changed);
}

// A refused save reports why and leaves the directory exactly as it found it.
class RefusedSave : public SettingsFile {
 protected:
  void expectRefused(const std::string& reasonPart) {
    const auto entriesBefore = entriesOf(dir.path());
    record.set_cmrd_cost(1234);
    // The snapshot is taken right before the save, so the outcome cannot be Changed and the
    // refusal has to come from the state of the file.
    const SaveResult result = record.save(dir.str(), readSettingsFile(file().string()));
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_NE(result.reason().find(reasonPart), std::string::npos) << result.reason();
    EXPECT_EQ(entriesOf(dir.path()), entriesBefore);
  }
};

TEST_F(RefusedSave, WriteProtectedFileIsLeftAsItWas) {
  const Bytes old = invertedDefaults(174);
  writeBytes(file(), old);
  // Replacing a file by a rename needs write permission only on the directory, so the system would
  // not object. The save has to look at the file's own mode.
  fs::permissions(file(), fs::perms(0444));
  expectRefused("write-protected");
  EXPECT_EQ(readBytes(file()), old);
  EXPECT_EQ(permissionsOf(file()), 0444u);
}

TEST_F(RefusedSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file());
  expectRefused("not a regular file");
  EXPECT_TRUE(fs::is_directory(file()));
  // Checks that no temp file was put inside the directory that stands in for the file.
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(RefusedSave, FifoInPlaceOfTheFileIsLeftAlone) {
  // Opening a FIFO for reading normally waits for a writer, so a save that opened it without
  // looking at its type would hang the test.
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  expectRefused("not a regular file");
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(RefusedSave, LinkThatLoopsIsReported) {
  // The link names itself, so resolving it ends in ELOOP. is_symlink() looks at the link without
  // following it and works here all the same.
  fs::create_symlink("varnidex.hst", file());
  expectRefused("Too many levels of symbolic links");
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(SettingsFile, SaveIntoAMissingDirectoryCreatesNothing) {
  const fs::path missing = dir / "no-such-game";
  const SaveResult result = record.save(missing.string(), {});
  EXPECT_EQ(result.reason(),
            "cannot open the directory " + missing.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SettingsFile, AnEmptyDirectoryNameIsRefused) {
  // An empty name joined with "/varnidex.hst" would point at the root directory. What is there
  // beforehand is remembered, so a file that already exists does not fail the test.
  const bool there = fs::exists("/varnidex.hst");
  const SaveResult result = record.save("", {});
  EXPECT_EQ(result.outcome, SaveOutcome::Failed);
  EXPECT_EQ(result.reason(), "the game directory is an empty name");
  EXPECT_EQ(updateSettings("", [](Config&) {}).reason(), "the game directory is an empty name");
  EXPECT_EQ(fs::exists("/varnidex.hst"), there);
  // Only a file that was not there before the test is removed.
  if (!there) fs::remove("/varnidex.hst");
}

}  // namespace
}  // namespace varnidex
