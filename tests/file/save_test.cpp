// What a load takes from the settings file and what a save leaves behind,
// the same on every platform: run natively and, cross-built, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "tests/file/save_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::testing_file {
namespace {

using support::entriesOf;
using support::imageOf;
using support::readBytes;
using support::writeBytes;

// The parameter is the length in bytes of the settings file on disk, which may be shorter or
// longer than the record.
class LoadOfSize : public SettingsFile, public testing::WithParamInterface<std::size_t> {};

TEST_P(LoadOfSize, FileBytesReplaceLeadingBytesAndDefaultsStayBehind) {
  const std::size_t size = GetParam();
  const Bytes fileBytes = invertedDefaults(size);
  writeBytes(file(), fileBytes);
  const Config defaults;

  load();
  EXPECT_EQ(loaded.kind, FileSnapshot::Kind::Read);
  // The snapshot holds at most one record's worth of the file: a 200-byte file still gives 174
  // bytes here, and a 10-byte file gives 10.
  EXPECT_EQ(loaded.bytes,
            Bytes(fileBytes.begin(), fileBytes.begin() + static_cast<long>(std::min<std::size_t>(
                                                             size, Config::kImageSize))));
  // For a 10-byte file, bytes 0 to 9 come from the file and bytes 10 to 173 keep their defaults.
  // Since the file holds inverted defaults, a byte taken from the wrong side cannot match by
  // chance.
  for (std::size_t i = 0; i < Config::kImageSize; ++i) {
    const std::uint8_t expected = i < size ? fileBytes[i] : defaults.image()[i];
    ASSERT_EQ(record.image()[i], expected) << "byte " << i << " of a " << size << "-byte file";
  }
}

// An empty file still counts as read, with every byte left at its default. 173 and 174 lie on
// either side of the last byte of the record, and 200 adds a tail that must be ignored.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadOfSize, testing::Values(0, 1, 10, 17, 173, 174, 200));

// Whatever the old file's length, the new one is the 174 bytes of the record
// and nothing else is left in the directory.
TEST_F(SettingsFile, SaveWritesExactlyTheRecordAndLeavesNothingElse) {
  // An empty optional means no file at all, which is a different start from {0}, a file of no
  // bytes.
  for (const std::optional<std::size_t> size :
       {std::optional<std::size_t>{}, {0}, {10}, {174}, {200}}) {
    SCOPED_TRACE(size ? std::to_string(*size) + "-byte file" : "no file");
    fs::remove(file());
    if (size) writeBytes(file(), invertedDefaults(*size));
    load();
    record.set_missile_range(static_cast<std::int16_t>(size.value_or(999)));
    const SaveResult result = save();
    ASSERT_TRUE(result.saved()) << result.reason();
    EXPECT_EQ(readBytes(file()), imageOf(record));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
  }
}

// By a save that renames and by one that writes in place (a hard-linked file).
TEST_F(SettingsFile, TempFilesLeftByCrashedSavesGoAndNothingElseDoes) {
  // Near misses of the temp file pattern, which is the settings file's name, ".tmp-" and then
  // digits only: another base name, no dash, no digits, a letter after the digits, and a prefix.
  const std::vector<std::string> kept{"notes.tmp-1", "varnidex.hst.tmp", "varnidex.hst.tmp-",
                                      "varnidex.hst.tmp-12a", "xvarnidex.hst.tmp-1"};
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "renamed");
    fs::remove_all(dir / "varnidex.hst.tmp-77");
    // Made anew in each round, because the save of the round before has removed them.
    for (const char* stale : {"varnidex.hst.tmp-1", "varnidex.hst.tmp-4194304"}) {
      writeBytes(dir / stale, Bytes(50, 0x11));
    }
    for (const std::string& name : kept) writeBytes(dir / name, Bytes(3, 0x22));
    fs::create_directory(dir / "varnidex.hst.tmp-77");  // of the pattern, but no file
    std::vector<std::string> expected = kept;
    if (linked) {
      // Only a file with a second link takes the in-place path; the first round starts with no
      // settings file at all.
      writeBytes(file(), invertedDefaults(174));
      fs::create_hard_link(file(), dir / "other-name.hst");
      expected.push_back("other-name.hst");
    }
    load();
    record.set_nova_delay(linked ? 2 : 1);
    const SaveResult result = save();
    ASSERT_TRUE(result.saved()) << result.reason();
    EXPECT_EQ(readBytes(file()), imageOf(record));
    expected.push_back("varnidex.hst");
    expected.push_back("varnidex.hst.tmp-77");
    // The vectors are compared in order, and the names were appended out of order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(dir.path()), expected);
  }
}

// A second name of the file must see the new bytes too, so the file is
// written in place, not replaced.
TEST_F(SettingsFile, AHardLinkedFileIsWrittenInPlaceAndKeepsItsLinks) {
  // In place, the 10-byte file has to grow to 174 bytes and the 200-byte file has to be cut down
  // to 174.
  for (const std::size_t size : {10u, 174u, 200u}) {
    SCOPED_TRACE(std::to_string(size) + "-byte file");
    fs::remove(file());
    // The second name must go as well, since a hard link cannot be made over an existing name.
    fs::remove(dir / "other-name.hst");
    writeBytes(file(), invertedDefaults(size));
    fs::create_hard_link(file(), dir / "other-name.hst");
    load();
    record.set_nova_delay(static_cast<std::int16_t>(size));

    const SaveResult result = save();
    ASSERT_TRUE(result.saved()) << result.reason();
    EXPECT_EQ(readBytes(file()), imageOf(record));
    // Had the save renamed a new file into place, this name would still show the old bytes.
    EXPECT_EQ(readBytes(dir / "other-name.hst"), imageOf(record));
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"other-name.hst", "varnidex.hst"}));
  }
}

// Another program saved between this program's load and its save.
TEST_F(SettingsFile, AFileChangedSinceItWasReadIsNotReplacedUntilThatIsAgreedTo) {
  // Same length, one differing bit, so only a comparison of contents can tell it from the file
  // that was read.
  Bytes oneByte = invertedDefaults(174);
  oneByte[100] ^= 1;
  const struct {
    const char* name;
    std::optional<Bytes> before;  // the file as this program read it; nullopt: none
    std::optional<Bytes> after;   // as another program left it
  } changes[] = {
      {"one byte", invertedDefaults(174), oneByte},
      {"created", std::nullopt, invertedDefaults(174)},
      {"removed", invertedDefaults(174), std::nullopt},
      {"shortened", invertedDefaults(174), invertedDefaults(173)},
      {"appended to", invertedDefaults(174), invertedDefaults(200)},
  };
  // In the "appended to" row the first 174 bytes stay the same, and those are all that the
  // snapshot's bytes hold, so the save must notice the change by something else.
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    fs::remove(file());
    if (change.before) writeBytes(file(), *change.before);
    load();
    record.set_nova_chance(42);
    fs::remove(file());
    if (change.after) writeBytes(file(), *change.after);
    const FileSnapshot changed = readSettingsFile(utf8(file()));
    const auto entries = entriesOf(dir.path());

    // The snapshot in loaded still describes the file before the change, which is why this save
    // must refuse.
    const SaveResult refused = save();
    EXPECT_EQ(refused.outcome, SaveOutcome::Changed);
    // The refusal hands back the file as it is now, and that snapshot is what the next save is
    // measured against.
    EXPECT_EQ(refused.found, changed);
    EXPECT_EQ(readSettingsFile(utf8(file())), changed);
    EXPECT_EQ(entriesOf(dir.path()), entries);
    // What a second F10 does: replace the file as the first one found it.
    const SaveResult replaced = record.save(directory(), refused.found, Replace::IfStillAsFound);
    ASSERT_TRUE(replaced.saved()) << replaced.reason();
    EXPECT_EQ(readBytes(file()), imageOf(record));
  }
}

TEST_F(SettingsFile, UpdateReadsChangesAndWritesTheFile) {
  Config old;
  old.set_nova_delay(12);
  writeBytes(file(), imageOf(old));
  // The callback runs between the load and the save: it sees the 12 from the file, and the 3 it
  // sets is written along with it.
  const SaveResult result = updateSettings(directory(), [](Config& c) {
    EXPECT_EQ(c.get_nova_delay(), 12);
    c.set_nova_chance(3);
  });
  ASSERT_TRUE(result.saved()) << result.reason();
  old.set_nova_chance(3);
  EXPECT_EQ(readBytes(file()), imageOf(old));

  fs::remove(file());
  fs::create_directory(file());
  bool changed = false;
  // A file that cannot be read stops the update before the callback, so no change is ever applied
  // to settings that were not loaded.
  const SaveResult refused = updateSettings(directory(), [&](Config&) { changed = true; });
  EXPECT_EQ(refused.reason(), "cannot read " + utf8(file()) + ": not a regular file");
  EXPECT_FALSE(changed);
}

TEST_F(RefusedSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file());
  expectRefused(directory(), "not a regular file");
  // The helper compares only the names in the directory, so what kind of entry this is, and that
  // it stayed empty, is checked here.
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(RefusedSave, AMissingDirectoryIsNamedAndNotMade) {
  const std::string missing = utf8(dir / "no-such-game");
  const SaveResult result = expectRefused(missing, "cannot open the directory " + missing + ": ");
  // The path in the result is the directory that could not be opened, not the settings file inside
  // it.
  EXPECT_EQ(result.path, missing);
  EXPECT_FALSE(fs::exists(dir / "no-such-game"));
}

TEST_F(RefusedSave, AnEmptyDirectoryNameIsRefused) {
  expectRefused("", "the game directory is an empty name");
  // The update gives the same reason as a plain save, although it has to load first.
  EXPECT_EQ(updateSettings("", [](Config&) {}).reason(), "the game directory is an empty name");
  EXPECT_EQ(record.load("").kind, FileSnapshot::Kind::Unreadable);
}

}  // namespace
}  // namespace varnidex::testing_file
