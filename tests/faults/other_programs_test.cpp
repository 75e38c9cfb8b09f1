// The editor and the other programs at the same settings file, in tmux: a
// file another program saved meanwhile, a file this user cannot read, a
// read error, and an empty directory name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/fault_fixture.hpp"

namespace varnidex::e2e {
namespace {

namespace fs = std::filesystem;
using support::readBytes;

constexpr const char* kCli = VARNIDEX_CLI;
constexpr const char* kChangedQuestion =
    "varnidex.hst was changed by another program: F10 replaces it, Esc leaves unsaved";
constexpr const char* kUnreadQuestion =
    "varnidex.hst could not be read: F10 replaces it, Esc leaves unsaved";

// LeakSanitizer cannot stop the world of a process that strace already traces.
std::string withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string given = options != nullptr ? options : "";
  return "ASAN_OPTIONS=" + given + (given.empty() ? "" : ":") + "detect_leaks=0";
}

std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// What the user does once the editor asks whether to replace the file.
struct Answer {
  const char* name;
  const char* key;
  bool replaced;
};

class ChangedMeanwhile : public FaultTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ChangedMeanwhile, TheEditorAsksBeforeItReplacesAnotherProgramsSave) {
  writeFile(oldImage());
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  const Finished set = runProgram({kCli, "set", directory.string(), "nova_chance=42"});
  ASSERT_EQ(set.status, 0) << set.err;
  const Bytes theirs = fileBytes();

  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, kChangedQuestion));
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  EXPECT_EQ(fileBytes(), theirs);

  pane->keys({GetParam().key});
  if (GetParam().replaced) {
    ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
    EXPECT_EQ(fileBytes(), toggledImage(oldImage()));
  } else {
    ASSERT_TRUE(endedWith(*pane, kQuitFarewell));
    EXPECT_EQ(fileBytes(), theirs);
  }
  EXPECT_EQ(directoryListing(), std::set<std::string>{kSettingsName});
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangedMeanwhile,
                         ::testing::Values(Answer{"F10", "F10", true},
                                           Answer{"Esc", "Escape", false}),
                         [](const ::testing::TestParamInfo<Answer>& row) {
                           return std::string(row.param.name);
                         });

TEST_F(FaultTest, OfTwoEditorsTheLaterSaveAsks) {
  writeFile(oldImage());
  const auto first = start();
  ASSERT_TRUE(selected(*first, 24, "yes", 4));
  TmuxSession second({kProgram, directory.string()}, 80, 50, directory.string());
  ASSERT_TRUE(selected(second, 24, "yes", 4));
  second.keys({"Down", "Down", "Down"});  // stargate_cost_mc
  second.type("7");
  second.keys({"Enter", "F10"});
  ASSERT_TRUE(waitUntil([&] { return fileBytes() != oldImage(); }));
  const Bytes theirs = fileBytes();

  first->keys({"Space", "F10"});
  ASSERT_TRUE(showsAt(*first, 50, 1, kChangedQuestion));
  EXPECT_EQ(fileBytes(), theirs);
  first->keys({"Escape"});
  ASSERT_TRUE(endedWith(*first, kQuitFarewell));
  EXPECT_EQ(fileBytes(), theirs);
}

// A file that is there but cannot be read: the defaults are shown and said
// to be, and the file is replaced only when the user says so.
class UnreadFile : public FaultTest {
 protected:
  void expectAskedAndReplaced(TmuxSession& pane, const std::string& reason) {
    ASSERT_TRUE(
        showsAt(pane, 50, 1, padded("varnidex.hst could not be read (defaults shown): " + reason)));
    ASSERT_TRUE(selected(pane, 24, "yes", 4));
    ASSERT_TRUE(showsAt(pane, 9, 5, "  cost MC:          500"));  // the default, not -12
    pane.keys({"Space"});
    ASSERT_TRUE(selected(pane, 24, "no ", 4));
    EXPECT_TRUE(showsAt(pane, 50, 1, padded("")));
    pane.keys({"F10"});
    ASSERT_TRUE(showsAt(pane, 50, 1, kUnreadQuestion));
    EXPECT_EQ(fileBytes(), oldImage());
    pane.keys({"F10"});
    ASSERT_TRUE(endedWith(pane, kSaveFarewell));
    EXPECT_EQ(fileBytes(), toggledImage(imageOf(Config{})));
  }
};

TEST_F(UnreadFile, OfAnotherUserIsShownAsTheDefaultsAndReplacedAfterAsking) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  writeFile(oldImage());
  fs::permissions(directory, fs::perms(0777));
  fs::permissions(settingsFile(), fs::perms(0602));  // others may write it, not read it
  struct stat before {};
  ASSERT_EQ(::stat(settingsFile().c_str(), &before), 0);
  const auto pane =
      startThrough({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"},
                   directory.string());
  expectAskedAndReplaced(*pane, "Permission denied");
  // Written in place: a rename would have made the file nobody's.
  struct stat after {};
  ASSERT_EQ(::stat(settingsFile().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0602u);
}

TEST_F(UnreadFile, WithAReadErrorIsShownAsTheDefaultsAndReplacedAfterAsking) {
  ASSERT_EQ(runProgram({"sh", "-c", "command -v strace"}).status, 0)
      << "this test needs strace (Debian package strace)";
  writeFile(oldImage());
  const auto pane =
      startThrough({"/usr/bin/env", withoutLeakCheck(), "strace", "-f", "-o", "/dev/null", "-P",
                    settingsFile().string(), "-e", "inject=read:error=EIO"},
                   directory.string());
  expectAskedAndReplaced(*pane, "Input/output error");
}

TEST_F(FaultTest, AnEmptyDirectoryNameIsRefusedBeforeTheScreenStarts) {
  const auto pane = start(80, 50, "");
  ASSERT_TRUE(endsAs("exit 1")) << pane->describe();
  EXPECT_TRUE(terminalRestored(*pane));
  EXPECT_NE(pane->everything().find("varnidex: the game directory is an empty name"),
            std::string::npos)
      << pane->everything();
  EXPECT_FALSE(fs::exists("/varnidex.hst"));
}

}  // namespace
}  // namespace varnidex::e2e
