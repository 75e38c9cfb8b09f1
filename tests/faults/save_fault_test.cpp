// Saves that fail on the real file system, through F10 of the built program
// in tmux: the file stays exactly as it was, no temp file is left, and the
// editor goes on with the reason on its status row until Esc.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/faults/fault_fixture.hpp"

namespace varnidex::e2e {
namespace {

namespace fs = std::filesystem;
using support::readBytes;
using support::shellQuoted;
using support::writeBytes;

enum class Setup { WriteProtectedFile, MissingDirectory, ReadOnlyDirectory, FullDisk, Injected };

struct SaveFault {
  const char* name;
  Setup setup;
  const char* injection;  // strace's inject= for Setup::Injected
  const char* step;       // how the status row starts after "Not saved: "
  const char* reason;     // how it ends
};

void PrintTo(const SaveFault& fault, std::ostream* out) {
  *out << fault.name;
}

// Mounting needs root and a machine that lets a mount namespace be made.
bool mountingAllowed(const fs::path& scratch) {
  static const bool allowed =
      runProgram({"unshare", "-m", "sh", "-c",
                  "mount -t tmpfs -o size=4k tmpfs " + shellQuoted(scratch.string())})
          .status == 0;
  return allowed;
}

// The program run in a mount namespace of its own, after the shell commands setup.
std::vector<std::string> inMountNamespace(const std::string& setup) {
  return {"/usr/bin/unshare", "-m", "sh", "-c", setup + " && exec \"$0\" \"$@\""};
}

// LeakSanitizer cannot stop the world of a process that strace already traces.
std::string withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options != nullptr && *options != '\0' ? options : "") +
         (options != nullptr && *options != '\0' ? ":" : "") + "detect_leaks=0";
}

// The row ends with the reason, whole or cut to its start and "...".
bool endsWithReason(const std::string& status, const std::string& reason) {
  if (status.ends_with(reason)) return true;
  if (!status.ends_with("...")) return false;
  const std::string shown = status.substr(0, status.size() - 3);
  for (std::size_t length = reason.size(); length >= 20; --length) {
    if (shown.ends_with(reason.substr(0, length))) return true;
  }
  return false;
}

class SaveFaultTest : public FaultTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveFaultTest, KeepsTheOldFileAndTheEditorSaysWhy) {
  const SaveFault& fault = GetParam();
  fs::path game = directory / "game";
  const std::string quoted = shellQuoted(game.string());
  std::set<std::string> left = {kSettingsName};
  std::vector<std::string> wrapper;
  if (fault.setup != Setup::MissingDirectory) {
    fs::create_directory(game);
    writeBytes(game / kSettingsName, oldImage());
  }
  switch (fault.setup) {
    case Setup::WriteProtectedFile:
      ASSERT_EQ(chmod((game / kSettingsName).c_str(), 0444), 0);
      break;
    case Setup::MissingDirectory:
      game = directory / "missing";
      left.clear();
      break;
    case Setup::ReadOnlyDirectory:
      if (!mountingAllowed(directory)) GTEST_SKIP() << "this machine allows no mount namespace";
      wrapper = inMountNamespace("mount --bind " + quoted + " " + quoted +
                                 " && mount -o remount,bind,ro " + quoted);
      break;
    case Setup::FullDisk: {
      if (!mountingAllowed(directory)) GTEST_SKIP() << "this machine allows no mount namespace";
      // A one-page tmpfs over the game directory, which the old file fills.
      const fs::path keep = directory / "old.hst";
      writeBytes(keep, oldImage());
      wrapper =
          inMountNamespace("mount -t tmpfs -o size=4k tmpfs " + quoted + " && cp " +
                           shellQuoted(keep.string()) + " " + quoted + "/varnidex.hst && { dd " +
                           "if=/dev/zero of=" + quoted + "/filler bs=1k 2>/dev/null; true; }");
      left.insert("filler");
      break;
    }
    case Setup::Injected:
      ASSERT_EQ(runProgram({"sh", "-c", "command -v strace"}).status, 0)
          << "this test needs strace (Debian package strace)";
      // -P: only the save's calls on the temp file and its directory (which
      // the rename goes through) fail, not the terminal's. -D keeps the
      // program in the shell's process, whose id names the temp file.
      wrapper = {"/bin/sh", "-c",
                 "exec env " + withoutLeakCheck() + " strace -D -f -o /dev/null -P " +
                     shellQuoted((game / kTempPrefix).string()) + "$$ -P " +
                     shellQuoted(game.string()) + " -e inject=" + fault.injection +
                     " \"$0\" \"$@\""};
      break;
  }

  const auto pane = startThrough(wrapper, game.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, std::string("Not saved: ") + fault.step));
  // A long reason gives way to the path, down to its first words.
  std::string status = pane->line(50);
  status.erase(status.find_last_not_of(' ') + 1);
  EXPECT_TRUE(endsWithReason(status, fault.reason)) << status;
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  EXPECT_TRUE(selected(*pane, 24, "no ", 4));

  const fs::path seen = seenByProgram(game);
  if (left.empty()) {
    EXPECT_FALSE(fs::exists(seen));
  } else {
    EXPECT_EQ(readBytes(seen / kSettingsName), oldImage());
    EXPECT_EQ(listing(seen), left);
  }
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    ::testing::Values(
        SaveFault{"WriteProtectedFile", Setup::WriteProtectedFile, nullptr, "",
                  "/varnidex.hst: the file is write-protected: Permission denied"},
        SaveFault{"MissingDirectory", Setup::MissingDirectory, nullptr,
                  "cannot open the directory ", "/missing: No such file or directory"},
        SaveFault{"ReadOnlyDirectory", Setup::ReadOnlyDirectory, nullptr, "",
                  "/varnidex.hst: Read-only file system"},
        SaveFault{"FullDisk", Setup::FullDisk, nullptr, "write ", ": No space left on device"},
        SaveFault{"FailingWrite", Setup::Injected, "pwrite64:error=EIO", "write ",
                  ": Input/output error"},
        SaveFault{"FailingFsync", Setup::Injected, "fsync:error=EIO", "flush ",
                  ": Input/output error"},
        SaveFault{"FailingRename", Setup::Injected, "renameat:error=EXDEV", "rename ",
                  ": Invalid cross-device link"}),
    [](const ::testing::TestParamInfo<SaveFault>& row) { return std::string(row.param.name); });

// A game directory in dir whose settings file holds the old image and has a
// second hard link, so that a save writes it in place.
fs::path hardLinkedGame(const fs::path& dir) {
  const fs::path game = dir / "game";
  fs::create_directory(game);
  writeBytes(game / kSettingsName, oldImage());
  fs::create_hard_link(game / kSettingsName, game / "other");
  return game;
}

// Only the flush of a write in place fails: the file already holds the edit
// and the status row says so. F10 then tries again; it does not take the
// editor's own write for another program's.
TEST_F(FaultTest, AFailedFlushAfterAWriteInPlaceSaysTheEditWasWritten) {
  ASSERT_EQ(runProgram({"sh", "-c", "command -v strace"}).status, 0)
      << "this test needs strace (Debian package strace)";
  const fs::path game = hardLinkedGame(directory);
  const std::vector<std::string> wrapper = {"/bin/sh", "-c",
                                            "exec env " + withoutLeakCheck() +
                                                " strace -D -f -o /dev/null -P " +
                                                shellQuoted((game / kSettingsName).string()) +
                                                " -e inject=fsync:error=EIO \"$0\" \"$@\""};
  const std::string written = "Written in place, but could not flush ";

  const auto pane = startThrough(wrapper, game.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, written));
  std::string status = pane->line(50);
  status.erase(status.find_last_not_of(' ') + 1);
  EXPECT_TRUE(status.ends_with(": Input/output error")) << status;
  EXPECT_EQ(readBytes(game / kSettingsName), toggledImage(oldImage()));

  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  ASSERT_FALSE(pane->line(50).starts_with(written));
  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, written));
  EXPECT_EQ(readBytes(game / kSettingsName), oldImage());
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

// A file-size limit stops the write in place after 100 bytes, and the old
// bytes cannot be put back either: the status row says that the file holds
// part of the new settings, and F10 then tries again rather than taking the
// editor's own write for another program's.
TEST_F(FaultTest, AWriteInPlaceCutShortThatCannotBePutBackSaysSo) {
  ASSERT_EQ(runProgram({"sh", "-c", "command -v strace"}).status, 0)
      << "this test needs strace (Debian package strace)";
  const fs::path game = hardLinkedGame(directory);
  // Writes of the file: the first stops at 100 bytes, the second fails, the
  // third would put the old bytes back.
  const std::vector<std::string> wrapper = {
      "/bin/sh", "-c",
      "exec prlimit --fsize=100 env " + withoutLeakCheck() + " strace -D -f -o /dev/null -P " +
          shellQuoted((game / kSettingsName).string()) +
          " -e inject=pwrite64:error=EIO:when=3 \"$0\" \"$@\""};

  const auto pane = startThrough(wrapper, game.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, "File holds part of the new settings: write "));
  std::string status = pane->line(50);
  status.erase(status.find_last_not_of(' ') + 1);
  EXPECT_TRUE(status.ends_with(": File too large")) << status;

  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 50, 1, "Not saved: write "));
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

}  // namespace
}  // namespace varnidex::e2e
