// The settings file on Windows: the path with its backslash, UTF-8 names as
// UTF-16, what a save keeps of the old file, and the saves that are refused.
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
#include "tests/file/save_fixture.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::testing_file {
namespace {

using support::entriesOf;
using support::imageOf;
using support::readBytes;
using support::writeBytes;

fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

DWORD attributesOf(const fs::path& file) {
  return GetFileAttributesW(file.wstring().c_str());
}

TEST(SettingsPath, IsDirectoryBackslashFileName) {
  EXPECT_EQ(settingsPath("."), ".\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:\\Games\\Space"), "C:\\Games\\Space\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:\\Games\\"), "C:\\Games\\\\varnidex.hst");
  EXPECT_EQ(settingsPath("C:/Games"), "C:/Games\\varnidex.hst");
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
    const SaveResult result = edited.save(form, readSettingsFile(settingsPath(form)));
    ASSERT_TRUE(result.saved()) << form << ": " << result.reason();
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
  const SaveResult result = record.save(game, {});
  ASSERT_TRUE(result.saved()) << result.reason();
  EXPECT_EQ(readBytes(dir / utf8Path(name) / "varnidex.hst"), imageOf(record));
  Config reloaded;
  reloaded.load(game);
  EXPECT_EQ(reloaded.get_cmrd_cost(), 4321);
}

TEST_F(SettingsFile, AHiddenFileStaysHidden) {
  writeBytes(file(), invertedDefaults(174));
  ASSERT_TRUE(SetFileAttributesW(file().wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  load();
  ASSERT_TRUE(save().saved());
  EXPECT_EQ(readBytes(file()), imageOf(record));
  EXPECT_NE(attributesOf(file()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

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

TEST_F(RefusedSave, MissingDirectoryIsReportedInTheSystemsWords) {
  // "The system cannot find the file specified" on Windows, "File not found" under Wine.
  expectRefused(directory() + "\\no-such-game",
                "cannot open the directory " + directory() +
                    "\\no-such-game: " + windows::systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(fs::exists(dir / "no-such-game"));
}

TEST_F(SettingsFile, AFileThatCouldNotBeReadIsNotReplacedUnseenOnceItCanBe) {
  writeBytes(file(), invertedDefaults(174));
  // Another program holds the file open and shares it with nobody.
  HANDLE held = CreateFileW(file().wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  load();
  CloseHandle(held);
  ASSERT_EQ(loaded.kind, FileSnapshot::Kind::Unreadable);
  EXPECT_EQ(loaded.reason, windows::systemMessage(ERROR_SHARING_VIOLATION));
  const SaveResult result = save();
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
  std::vector<std::string> failures(kSavers);
  for (int saver = 0; saver < kSavers; ++saver) {
    savers.emplace_back([&, saver] {
      for (int round = 1; round <= kRounds; ++round) {
        const SaveResult result = updateSettings(directory(), [&](Config& c) {
          c.set_fighter_skill(static_cast<Race>(saver + 1), static_cast<std::int16_t>(round));
        });
        if (!result.saved()) failures[static_cast<std::size_t>(saver)] = result.reason();
      }
    });
  }
  for (std::thread& saver : savers) saver.join();
  Config expected;
  for (int saver = 0; saver < kSavers; ++saver) {
    EXPECT_EQ(failures[static_cast<std::size_t>(saver)], "");
    expected.set_fighter_skill(static_cast<Race>(saver + 1), kRounds);
  }
  EXPECT_EQ(readBytes(file()), imageOf(expected));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
}

// The system's identity of a file: the same file before and after a write in place.
std::uint64_t fileIndex(const fs::path& file) {
  HANDLE handle = CreateFileW(file.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  return (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
}

// Most programs open a file without letting it be deleted, so it cannot be
// replaced while they hold it: the save writes it in place where it may be
// written, and otherwise says that another program has it open.
TEST_F(SettingsFile, AFileAnotherProgramHoldsOpenIsWrittenInPlaceOrNamed) {
  const struct {
    const char* name;
    DWORD sharing;  // what the other program lets others do
    bool saved;
  } holders[] = {
      {"sharing reads and writes", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"sharing reads only", FILE_SHARE_READ, false},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    writeBytes(file(), invertedDefaults(174));
    const std::uint64_t before = fileIndex(file());
    load();
    record.set_nova_delay(static_cast<std::int16_t>(holder.sharing));
    HANDLE held = CreateFileW(file().wstring().c_str(), GENERIC_READ, holder.sharing, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const SaveResult result = save();
    CloseHandle(held);
    if (holder.saved) {
      ASSERT_TRUE(result.saved()) << result.reason();
      EXPECT_EQ(readBytes(file()), imageOf(record));
      EXPECT_EQ(fileIndex(file()), before);
    } else {
      EXPECT_EQ(result.outcome, SaveOutcome::Failed);
      EXPECT_EQ(result.reason(), "cannot open " + utf8(file()) + ": another program has it open");
      EXPECT_EQ(readBytes(file()), invertedDefaults(174));
    }
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"varnidex.hst"});
  }
}

// The same file through two game directories (a hard link): savers through
// both names count up settings of their own, each reading, changing and
// writing under the lock, while a reader loads: no count is lost, and no
// load fails.
TEST_F(SettingsFile, SavesThroughTwoNamesOfOneFileAllLand) {
  fs::create_directory(dir / "one");
  fs::create_directory(dir / "two");
  writeBytes(dir / "one" / "varnidex.hst", imageOf(Config{}));
  fs::create_hard_link(dir / "one" / "varnidex.hst", dir / "two" / "varnidex.hst");
  constexpr int kRounds = 40;
  const std::string names[] = {utf8(dir / "one"), utf8(dir / "two")};
  std::vector<std::string> failures(3);
  std::vector<std::thread> threads;
  for (std::size_t saver = 0; saver < 2; ++saver) {
    threads.emplace_back([&, saver] {
      const auto race = static_cast<Race>(saver + 1);
      for (int round = 0; round < kRounds; ++round) {
        const SaveResult result = updateSettings(names[saver], [&](Config& c) {
          c.set_fighter_skill(race, static_cast<std::int16_t>(c.get_fighter_skill(race) + 1));
        });
        if (!result.saved()) failures[saver] = result.reason();
      }
    });
  }
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      Config read;
      const FileSnapshot found = read.load(names[round % 2]);
      if (found.kind != FileSnapshot::Kind::Read) failures[2] = found.reason;
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<std::string>(3));
  Config saved;
  saved.load(names[0]);
  const Config defaults;
  EXPECT_EQ(saved.get_fighter_skill(Federation), defaults.get_fighter_skill(Federation) + kRounds);
  EXPECT_EQ(saved.get_fighter_skill(Lizards), defaults.get_fighter_skill(Lizards) + kRounds);
}

}  // namespace
}  // namespace varnidex::testing_file
