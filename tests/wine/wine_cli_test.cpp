// varnidex-cli.exe under Wine and the Linux varnidex-cli on copies of the
// same files: the same output, the same status, the same bytes written.
#include <algorithm>
#include <bit>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/config.hpp"
#include "tests/wine/wine_fixture.hpp"

namespace varnidex::wine {
namespace {

namespace fs = std::filesystem;

// The whole image as it stands in a file, used both to make files and as the expected contents
// after a set.
Bytes bytesOf(const Config& config) {
  return Bytes(config.image().begin(), config.image().end());
}

// Files of each kind the tool reads: none, edited values, odd values, short.
std::vector<std::pair<std::string, Bytes>> sampleFiles() {
  Config changed;
  changed.set_stargates_enabled(0);
  changed.set_stargate_prop_factor(1.23);
  changed.set_fighter_skill(Colonies, 50);
  changed.set_hfid_race(Lizards, 2);
  // Raw setters put in values that the tests do not assign by name, such as 7 for a setting that
  // is otherwise switched with "no".
  Config odd;
  odd.setRawValue(Field::stargates_enabled, NoRace, 7);
  odd.setRawValue(Field::cmrd_race, Birdmen, 5);
  odd.setRawValue(Field::space_torp_cost, Colonies, 32767);
  // A quiet NaN with a payload of its own, made from its bits because arithmetic gives no control
  // over the payload. Both programs must treat it alike.
  odd.setRawReal(Field::stargate_prop_factor, std::bit_cast<double>(0x7ff8000000000123ULL));
  Bytes shortFile = bytesOf(changed);
  // Keeps the first 17 bytes, so the file breaks off early.
  shortFile.resize(17);
  // The order matters: several tests take the second entry, "changed", by its index. "missing" has
  // no bytes, for which game makes a directory without a file.
  return {
      {"missing", {}}, {"changed", bytesOf(changed)}, {"odd", bytesOf(odd)}, {"short", shortFile}};
}

class WineCliTest : public WineTest {
 protected:
  // A game directory holding bytes, or no file for none.
  fs::path game(const std::string& name, const Bytes& bytes) {
    // The name has to be new within the test: a second call with the same name uses the same
    // directory again, and with no bytes it leaves an earlier file in place.
    const fs::path directory = scratch.path() / name;
    fs::create_directories(directory);
    if (!bytes.empty()) support::writeBytes(directory / "varnidex.hst", bytes);
    return directory;
  }

  // Both output streams and the status must be equal to the byte, line ends included. The failure
  // shows both runs in full, as the difference may be in any of the three.
  static ::testing::AssertionResult agree(const Finished& onWindows, const Finished& onLinux) {
    if (onWindows.status == onLinux.status && onWindows.out == onLinux.out &&
        onWindows.err == onLinux.err) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "Windows: status " << onWindows.status << "\n"
           << onWindows.out << onWindows.err << "\nLinux: status " << onLinux.status << "\n"
           << onLinux.out << onLinux.err;
  }
};

TEST_F(WineCliTest, ShowGetAndDiffPrintTheSameBytes) {
  // Holds the same bytes as the "changed" sample, so the diffs below include one of two equal
  // files. No sample has this name, so the loop does not write over it.
  const fs::path reference = game("reference", sampleFiles()[1].second);
  for (const auto& [name, bytes] : sampleFiles()) {
    const fs::path directory = game(name, bytes);
    // These commands only read, so both programs can be given one directory, each in its own
    // notation.
    const std::string windowsArgument = windowsPath(directory);
    const std::string linuxArgument = directory.string();
    EXPECT_TRUE(agree(windowsCli({"show", windowsArgument}), linuxCli({"show", linuxArgument})))
        << name;
    EXPECT_TRUE(agree(windowsCli({"show", "--json", windowsArgument}),
                      linuxCli({"show", "--json", linuxArgument})))
        << name;
    // Each of these is set in the "changed" or the "odd" sample, so get also meets values that are
    // not the defaults.
    const std::vector<std::string> names{"stargates_enabled", "stargate_prop_factor",
                                         "cmrd_race.birdmen", "fighter_skill.colonies"};
    std::vector<std::string> get{"get", windowsArgument};
    get.insert(get.end(), names.begin(), names.end());
    std::vector<std::string> linuxGet{"get", linuxArgument};
    linuxGet.insert(linuxGet.end(), names.begin(), names.end());
    EXPECT_TRUE(agree(windowsCli(get), linuxCli(linuxGet))) << name;
    EXPECT_TRUE(agree(windowsCli({"diff", windowsArgument, windowsPath(reference)}),
                      linuxCli({"diff", linuxArgument, reference.string()})))
        << name;
    EXPECT_TRUE(agree(windowsCli({"diff", "--defaults", windowsArgument}),
                      linuxCli({"diff", "--defaults", linuxArgument})))
        << name;
  }
  // describe is given no directory, so it runs once and not for each sample. The last name is
  // misspelt on purpose: the answer to an unknown setting has to agree as well.
  for (const std::vector<std::string>& describe :
       {std::vector<std::string>{"describe", "--json"},
        {"describe", "Space_Torp_Cost.Borg", "stargate_prop_factor"},
        {"describe", "nova_chanse"}}) {
    EXPECT_TRUE(agree(windowsCli(describe), linuxCli(describe))) << describe.back();
  }
}

TEST_F(WineCliTest, SetWritesTheSameBytesAndRefusesTheSameValues) {
  const std::vector<std::vector<std::string>> assignments = {
      {"stargates_enabled=no", "fighter_skill.robots=140", "cmrd_race.lizards=never",
       "stargate_prop_factor=2.37"},
      {"nova_delay=0", "fighter_range=x"},  // refused: nothing is written
  };
  for (const auto& [name, bytes] : sampleFiles()) {
    for (std::size_t i = 0; i < assignments.size(); ++i) {
      // set changes the file, so each program gets a fresh copy for each list of assignments:
      // "odd-1-windows" and "odd-1-linux" start with the same bytes.
      const std::string label = name + "-" + std::to_string(i);
      const fs::path onWindows = game(label + "-windows", bytes);
      const fs::path onLinux = game(label + "-linux", bytes);
      std::vector<std::string> windowsSet{"set", windowsPath(onWindows)};
      std::vector<std::string> linuxSet{"set", onLinux.string()};
      windowsSet.insert(windowsSet.end(), assignments[i].begin(), assignments[i].end());
      linuxSet.insert(linuxSet.end(), assignments[i].begin(), assignments[i].end());
      EXPECT_TRUE(agree(windowsCli(windowsSet), linuxCli(linuxSet))) << label;
      const bool written = fs::exists(onLinux / "varnidex.hst");
      // Stops the test on a difference, as the bytes below can be compared only if both files are
      // there. For the "missing" sample a refused set should leave none, and then there is nothing
      // to compare.
      ASSERT_EQ(fs::exists(onWindows / "varnidex.hst"), written) << label;
      if (written) {
        EXPECT_EQ(support::readBytes(onWindows / "varnidex.hst"),
                  support::readBytes(onLinux / "varnidex.hst"))
            << label;
      }
      // Compares the names in the directories too, so that a temporary or lock file left by just
      // one program is noticed.
      EXPECT_EQ(support::entriesOf(onWindows), support::entriesOf(onLinux)) << label;
    }
  }
}

// Both programs print their help as on Linux, lines ending in a line feed alone.
TEST_F(WineCliTest, TheHelpOfBothProgramsIsTheLinuxTextByteForByte) {
  EXPECT_TRUE(agree(windowsCli({"--help"}), linuxCli({"--help"})));
  EXPECT_TRUE(agree(windowsCli({"import", "--help"}), linuxCli({"import", "--help"})));
  EXPECT_TRUE(agree(support::runProgram({kWine, kWindowsEditor, "--help"}),
                    support::runProgram({kLinuxEditor, "--help"})));
}

// Under Wine the working directory of Linux is the current folder of drive Z.
TEST_F(WineCliTest, ABareDriveLetterIsTheCurrentFolderOfThatDrive) {
  const fs::path directory = game("here", sampleFiles()[1].second);
  // Run with the full path before the folder changes, so the expected text does not depend on the
  // current folder.
  const Finished expectedShow = linuxCli({"show", directory.string()});
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, and the programs started from here inherit
  // it.
  fs::current_path(directory);
  const Finished shown = windowsCli({"show", "Z:"});
  // Only once the file was found there is a set tried, which would otherwise
  // write into the root.
  const bool found = shown.status == 0 && shown.out == expectedShow.out;
  const Finished set = found ? windowsCli({"set", "Z:", "nova_chance=42"}) : Finished{};
  // Goes back before the first ASSERT, which returns from the test at once and would leave the
  // tests after it in this folder.
  fs::current_path(before);
  ASSERT_TRUE(agree(shown, expectedShow));
  EXPECT_EQ(set.status, 0) << set.err;
  Config expected;
  // Starts from the file's own bytes and changes one setting, so the comparison also shows that
  // set kept the other settings.
  std::copy_n(sampleFiles()[1].second.begin(), Config::kImageSize, expected.image().begin());
  expected.set_nova_chance(42);
  EXPECT_EQ(support::readBytes(directory / "varnidex.hst"), bytesOf(expected));
}

// "Z:\game\" typed in a Windows shell arrives as Z:\game".
TEST_F(WineCliTest, AQuoteLeftAtTheEndOfADirectoryIsTakenForItsBackslashWithANote) {
  const fs::path directory = game("quoted", sampleFiles()[1].second);
  // In Windows' rules for arguments a backslash before a quote makes the quote a plain character,
  // so the name ends in a quote and has lost its backslash.
  const std::string given = windowsPath(directory) + "\"";
  const Finished shown = windowsCli({"show", given});
  EXPECT_EQ(shown.status, 0);
  // agree would not do here: the Windows run adds a note to its standard error, so the output is
  // compared by itself.
  EXPECT_EQ(shown.out, linuxCli({"show", directory.string()}).out);
  EXPECT_EQ(shown.err, "varnidex-cli: note: using " + windowsPath(directory) + "\\ for " + given +
                           " (Windows' quoting)\n");
}

// Windows programs saving different settings of one file at once: each
// reads, changes and writes it under the lock, so every change lands.
TEST_F(WineCliTest, ConcurrentSetsOfDifferentSettingsAllLand) {
  const fs::path directory = game("shared", bytesOf(Config{}));
  // Each race is a setting of its own and gets its own value, 60 for the first up to 65 for the
  // last, so a lost or misplaced change shows in the bytes.
  const std::vector<std::pair<std::string, Race>> races = {
      {"federation", Federation}, {"lizards", Lizards}, {"birdmen", Birdmen},
      {"fascists", Fascists},     {"cyborg", Cyborg},   {"robots", Robots}};
  // Made at full size beforehand: each thread writes its own element, and nothing moves while they
  // run, so no lock is needed.
  std::vector<Finished> runs(races.size());
  std::vector<std::thread> savers;
  for (std::size_t i = 0; i < races.size(); ++i) {
    // i is copied, since the loop goes on changing it while the thread runs. The rest is taken by
    // reference and outlives the threads, which are joined below.
    savers.emplace_back([&, i] {
      runs[i] = windowsCli({"set", windowsPath(directory),
                            "fighter_skill." + races[i].first + "=" + std::to_string(60 + i)});
    });
  }
  // Must come before runs is read, and before anything that could leave the test, as destroying a
  // thread that is not joined ends the program.
  for (std::thread& saver : savers) saver.join();
  Config expected;
  for (std::size_t i = 0; i < races.size(); ++i) {
    EXPECT_EQ(runs[i].status, 0) << runs[i].err;
    expected.set_fighter_skill(races[i].second, static_cast<std::int16_t>(60 + i));
  }
  EXPECT_EQ(support::readBytes(directory / "varnidex.hst"), bytesOf(expected));
  // The settings file must be alone in the directory once the last program has finished.
  EXPECT_EQ(support::entriesOf(directory), std::vector<std::string>{"varnidex.hst"});
}

// A write in place (the file is hard-linked) whose flush fails has still put
// the new settings in the file, and says so, as on Linux; the next set then
// reads them as its own, not as another program's change.
TEST_F(WineCliTest, AWriteInPlaceWhoseFlushFailsSaysTheSettingsAreWritten) {
  ASSERT_EQ(support::runProgram({"sh", "-c", "command -v strace"}).status, 0)
      << "this test needs strace (Debian package strace)";
  const fs::path directory = game("linked", bytesOf(Config{}));
  // The second name is also how the test tells a write in place: had the file been replaced by a
  // new one, other.hst would still hold the old bytes.
  fs::create_hard_link(directory / "varnidex.hst", scratch.path() / "other.hst");
  // strace makes fsync fail with EIO in place of running it, and -f extends this to the processes
  // that Wine starts. The trace itself is thrown away.
  const Finished failed =
      support::runProgram({"strace", "-f", "-o", "/dev/null", "-e", "inject=fsync:error=EIO", kWine,
                           kWindowsCli, "set", windowsPath(directory), "missile_damage=7"});
  // The status tells of the failure although the new value 7 is in the file, which the comparison
  // below confirms.
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.err.starts_with("varnidex-cli: written in place, but could not flush "))
      << failed.err;
  Config expected;
  expected.set_missile_damage(7);
  EXPECT_EQ(support::readBytes(scratch.path() / "other.hst"), bytesOf(expected));

  // Runs without strace, so the flush is not made to fail, and has to get from 7 to 8 without
  // complaint.
  const Finished next = windowsCli({"set", windowsPath(directory), "missile_damage=8"});
  EXPECT_EQ(next.status, 0) << next.err;
  expected.set_missile_damage(8);
  EXPECT_EQ(support::readBytes(scratch.path() / "other.hst"), bytesOf(expected));
}

}  // namespace
}  // namespace varnidex::wine
