// The settings file on Windows: the path with its backslash, UTF-8 names as
// UTF-16, the replacement by a temp file, and the saves that are refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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
  // Bytes past the record keep 0xEE, so a 200-byte file ends in 26 bytes that must never reach the
  // record.
  Bytes bytes(size, 0xEE);
  for (std::size_t i = 0; i < size && i < Config::kImageSize; ++i) {
    bytes[i] = static_cast<std::uint8_t>(~defaults.image()[i]);
  }
  return bytes;
}

// Going through char8_t tells std::filesystem that the text is UTF-8. A plain std::string would be
// read in the system's code page, and letters beyond ASCII would name another file.
fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// For a file that is missing the call returns INVALID_FILE_ATTRIBUTES, which has all bits set, so
// a single bit proves something only once the file is known to exist. The tests compare the
// contents first.
DWORD attributesOf(const fs::path& file) {
  return GetFileAttributesW(file.wstring().c_str());
}

// load() keeps the snapshot that save() passes back, so a save after a load is checked against
// what that load saw. Each test gets a new fixture and so starts with default settings and a
// snapshot of no file.
class SettingsFile : public testing::Test {
 protected:
  fs::path file() const { return dir.settingsFile(); }
  // Config takes its directory as UTF-8 text, so the wide path is converted instead of being
  // passed through the code page.
  std::string directory() const { return windows::narrow(dir.path().wstring()); }
  void load() { loaded = record.load(directory()); }
  // Saves over what the last load found (no file, before any load).
  SaveResult save() { return record.save(directory(), loaded); }

  support::ScratchDir dir;
  Config record;
  FileSnapshot loaded;
};

TEST(SettingsPath, IsDirectoryBackslashFileName) {
  EXPECT_EQ(settingsPath("."), ".\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:\\Games\\Space"), "C:\\Games\\Space\\varnidex.hst");
  // The separator is added without looking at the end of the name, so a trailing backslash is
  // doubled.
  EXPECT_EQ(settingsPath("C:\\Games\\"), "C:\\Games\\\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:/Games"), "C:/Games\\varnidex.hst");
}

TEST_F(SettingsFile, LoadTakesUpTo174LeadingBytesOverTheDefaults) {
  const Config defaults;
  for (const std::size_t size : {0u, 10u, 17u, 174u, 200u}) {
    const Bytes bytes = invertedDefaults(size);
    writeBytes(file(), bytes);
    // A new record for each size, or bytes taken from the file before would pass for defaults.
    Config read;
    read.load(directory());
    for (std::size_t i = 0; i < Config::kImageSize; ++i) {
      ASSERT_EQ(read.image()[i], i < size ? bytes[i] : defaults.image()[i])
          << "byte " << i << " of a " << size << "-byte file";
    }
  }
}

TEST_F(SettingsFile, LoadWithoutAFileOrOfADirectoryKeepsTheRecord) {
  // Moves the record off its defaults, so a failed load that reset it would be noticed.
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
  load();
  const SaveResult result = save();
  ASSERT_TRUE(result.saved()) << result.reason();
  // The load took the first 174 of the 200 bytes, and those equal the inverted image of exactly
  // that size. The 0xEE tail must not come back.
  EXPECT_EQ(readBytes(file()), invertedDefaults(174));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, SaveCreatesAMissingFile) {
  record.set_missile_range(321);
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(SettingsFile, EveryFormOfTheDirectoryReachesTheSameFile) {
  // Many Windows calls refuse a path of 260 characters or more unless it is given in extended form
  // or long paths are enabled, so these two names test more than a deep directory.
  const fs::path deep = dir / std::string(120, 'a') / std::string(120, 'b');  // beyond 260
  fs::create_directories(deep);
  const std::string deepText = windows::narrow(deep.wstring());
  std::string slashes = deepText;
  // Builds the same directory with forward slashes, which Windows accepts in ordinary paths but
  // does not convert in the extended form.
  for (char& ch : slashes) ch = ch == '\\' ? '/' : ch;
  for (const std::string& form : {deepText, deepText + "\\", slashes, slashes + "/"}) {
    Config edited;
    // The length serves as the value to look for. It alternates between n and n + 1 over the four
    // forms, so each save differs from the one before and a reload of old contents would show.
    edited.set_missile_range(static_cast<std::int16_t>(form.size()));
    // From the second form on the file already exists, so an empty snapshot would end in Changed.
    // Each round therefore reads it afresh.
    const SaveResult result = edited.save(form, readSettingsFile(settingsPath(form)));
    ASSERT_TRUE(result.saved()) << form << ": " << result.reason();
    Config reloaded;
    reloaded.load(form);
    EXPECT_EQ(reloaded.get_missile_range(), static_cast<std::int16_t>(form.size())) << form;
    EXPECT_EQ(readBytes(deep / "varnidex.hst"), imageOf(edited)) << form;
  }
}

TEST_F(SettingsFile, ADirectoryWithLettersBeyondAsciiIsNamedInUtf8) {
  // The bytes are spelled out so that the encoding of this source file does not matter: C3 BC is
  // ü, and the two groups of three are 日 and 本.
  const std::string name = "Spiel \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";  // "Spiel ü 日本"
  fs::create_directory(dir / utf8Path(name));
  const std::string game = directory() + "\\" + name;
  record.set_cmrd_cost(4321);
  const SaveResult result = record.save(game, {});
  ASSERT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(readBytes(dir / utf8Path(name) / "varnidex.hst"), imageOf(record));
  Config reloaded;
  reloaded.load(game);
  EXPECT_EQ(reloaded.get_cmrd_cost(), 4321);
}

TEST_F(SettingsFile, AHiddenFileStaysHidden) {
  writeBytes(file(), invertedDefaults(174));
  // A new file does not inherit the attribute, so a save that replaces the file has to carry it
  // over.
  ASSERT_TRUE(SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  load();
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_NE(attributesOf(file()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A refused save reports why and leaves the directory exactly as it found it.
class RefusedSave : public SettingsFile {
 protected:
  // The directory is a parameter because some refusals concern a directory other than the scratch
  // one. The listing is still taken of the scratch directory.
  void expectRefused(const std::string& game, const std::string& reasonPart) {
    const auto entriesBefore = entriesOf(dir.path());
    // Reading right before the save rules out the outcome Changed, so what remains is the refusal
    // under test.
    loaded = readSettingsFile(settingsPath(game));
    record.set_cmrd_cost(1234);
    const SaveResult result = record.save(game, loaded);
    EXPECT_EQ(result.outcome, SaveOutcome::Failed);
    EXPECT_NE(result.reason().find(reasonPart), std::string::npos) << result.reason();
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
  // Windows does not delete a read-only file in the ordinary way, so the attribute is cleared
  // before the scratch directory goes.
  SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(RefusedSave, DirectoryInPlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file());
  expectRefused(directory(), "not a regular file");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(fs::is_empty(file()));
}

TEST_F(RefusedSave, MissingDirectoryIsReportedInTheSystemsWords) {
  // "The system cannot find the file specified" on Windows, "File not found" under Wine.
  expectRefused(directory() + "\\no-such-game",
                "cannot open the directory " + directory() +
                    "\\no-such-game: " + windows::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::exists(dir / "no-such-game"));
}

TEST_F(RefusedSave, AnEmptyDirectoryNameIsRefused) {
  // Joined with the separator, an empty name would mean the root of the current drive, so it has
  // to be refused by itself.
  expectRefused("", "the game directory is an empty name");
}

TEST_F(SettingsFile, TempFilesLeftByCrashedSavesGoAndNothingElseDoes) {
  for (const char* stale : {"varnidex.hst.tmp-1", "varnidex.hst.tmp-4194304"}) {
    writeBytes(dir / stale, Bytes(50, 0x11));
  }
  // Each name misses the pattern in one respect: the prefix, the dash, the digits or a letter
  // after them. The directory made below fits the pattern and must stay because it is not a file.
  const std::vector<std::string> kept{"notes.tmp-1", "varnidex.hst.tmp", "varnidex.hst.tmp-",
                                      "varnidex.hst.tmp-12a", "xvarnidex.hst.tmp-1"};
  for (const std::string& name : kept) writeBytes(dir / name, Bytes(3, 0x22));
  fs::create_directory(dir / "varnidex.hst.tmp-77");  // of the pattern, but no file
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  std::vector<std::string> expected = kept;
  expected.push_back("varnidex.hst");
  expected.push_back("varnidex.hst.tmp-77");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(dir.path()), expected);
}

// The system's identity of a file: the same file before and after a write in place.
std::uint64_t fileIndex(const fs::path& file) {
  // An access of 0 is enough to query information about the file and does not ask for its
  // contents.
  HANDLE handle = CreateFileW(file.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 1 and low 2 give 0x100000002. The index identifies a file only within one volume, which is
  // enough for one scratch directory.
  return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

TEST_F(SettingsFile, AHardLinkedFileIsWrittenInPlaceAndKeepsItsLinks) {
  // The three sizes make a write in place extend the file, keep its length and cut it short.
  for (const std::size_t size : {10u, 174u, 200u}) {
    SCOPED_TRACE(std::to_string(size) + "-byte file");
    fs::remove(file());
    fs::remove(dir / "other-name.hst");
    writeBytes(file(), invertedDefaults(size));
    fs::create_hard_link(file(), dir / "other-name.hst");
    const std::uint64_t before = fileIndex(file());
    load();
    record.set_nova_delay(static_cast<std::int16_t>(size));
    ASSERT_TRUE(save().saved());
    // A replacement by rename would give the name a new index and leave the other name with the
    // old contents.
    EXPECT_EQ(fileIndex(file()), before);
    EXPECT_EQ(readBytes(file()), imageOf(record));
    EXPECT_EQ(readBytes(dir / "other-name.hst"), imageOf(record));
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"other-name.hst", "varnidex.hst"}));
  }
}

// Another program saved between this program's load and its save.
TEST_F(SettingsFile, AFileChangedSinceItWasReadIsNotReplacedUntilThatIsAgreedTo) {
  Bytes oneByte = invertedDefaults(174);
  // One bit differs and the length stays the same, so size alone cannot reveal the change.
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
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    fs::remove(file());
    if (change.before) writeBytes(file(), *change.before);
    load();
    record.set_nova_chance(42);
    // Removing first lets nullopt mean "no file". remove() accepts a file that is already missing,
    // as in the "created" case.
    fs::remove(file());
    if (change.after) writeBytes(file(), *change.after);
    const FileSnapshot changed = readSettingsFile(file().string());

    const SaveResult refused = save();
    EXPECT_EQ(refused.outcome, SaveOutcome::Changed);
    // The refused save returns the state it met. Passing that on to the next save says which
    // contents may be replaced.
    EXPECT_EQ(refused.found, changed);
    EXPECT_EQ(readSettingsFile(file().string()), changed);
    // What a second F10 does: replace the file as the first one found it.
    const SaveResult replaced = record.save(directory(), refused.found, Replace::IfStillAsFound);
    ASSERT_TRUE(replaced.saved()) << replaced.reason();
    EXPECT_EQ(readBytes(file()), imageOf(record));
  }
}

TEST_F(SettingsFile, AFileThatCouldNotBeReadIsNotReplacedUnseenOnceItCanBe) {
  writeBytes(file(), invertedDefaults(174));
  // Another program holds the file open and shares it with nobody.
  HANDLE held = CreateFileW(file().wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  load();
  // The handle must be closed before the save, so that the file can be read again and the outcome
  // depends on the earlier snapshot alone.
  CloseHandle(held);
  ASSERT_EQ(loaded.kind, FileSnapshot::Kind::Unreadable);
  EXPECT_EQ(loaded.reason, windows::systemMessage(ERROR_SHARING_VIOLATION));
  const SaveResult result = save();
  // The load never saw the contents, so the file counts as changed and keeps its bytes, although
  // it can be read by now.
  EXPECT_EQ(result.outcome, SaveOutcome::Changed);
  EXPECT_EQ(result.found.kind, FileSnapshot::Kind::Read);
  EXPECT_EQ(readBytes(file()), invertedDefaults(174));
}

// Savers of different settings at once, each reading, changing and writing
// under the lock: every change lands.
TEST_F(SettingsFile, ConcurrentUpdatesAllLand) {
  writeBytes(file(), imageOf(Config{}));
  constexpr int kSavers = 8;
  constexpr int kRounds = 10;
  std::vector<std::thread> savers;
  // Each thread writes only its own element and the vector is not resized meanwhile, so the
  // strings need no lock.
  std::vector<std::string> failures(kSavers);
  for (int saver = 0; saver < kSavers; ++saver) {
    // saver is captured by value because the loop goes on counting while the threads run. The rest
    // is captured by reference and outlives them, thanks to the joins below.
    savers.emplace_back([&, saver] {
      for (int round = 1; round <= kRounds; ++round) {
        const SaveResult result = updateSettings(directory(), [&](Config& c) {
          // Saver 0 writes race 1, saver 7 race 8, so no two touch the same word. If one saver
          // wrote back an old copy of the record, another's skill would fall back to an earlier
          // round.
          c.set_fighter_skill(static_cast<Race>(saver + 1), static_cast<std::int16_t>(round));
        });
        if (!result.saved()) failures[static_cast<std::size_t>(saver)] = result.reason();
      }
    });
  }
  // The failures and the file are final only when all threads have ended.
  for (std::thread& saver : savers) saver.join();
  Config expected;
  for (int saver = 0; saver < kSavers; ++saver) {
    EXPECT_EQ(failures[static_cast<std::size_t>(saver)], "");
    // Round 10 is the last one each saver stored, so that is the value left in its word. The
    // remaining races keep their defaults.
    expected.set_fighter_skill(static_cast<Race>(saver + 1), kRounds);
  }
  EXPECT_EQ(readBytes(file()), imageOf(expected));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

}  // namespace
}  // namespace varnidex
