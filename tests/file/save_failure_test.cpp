// Saves that fail for real: an injected system-call error, a full disk, a
// read-only mount, a user without write permission and a crash half-way.
// Each runs the save probe over a game directory that holds an old settings
// file, and checks that the old file is left byte for byte, that no temp
// file is left, and that the reason is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex {
namespace {

namespace fs = std::filesystem;
using support::Bytes;
using support::entriesOf;
using support::Finished;
using support::readBytes;
using support::runShell;
using support::shellQuoted;
using support::writeBytes;

const std::string kProbe = VARNIDEX_SAVE_PROBE;
// LeakSanitizer cannot stop the world of a process that strace already traces.
// -D keeps the traced program in the shell's process, so that $$ is its
// process id, and the name of its temp file is known beforehand.
const std::string kUnderStrace =
    "exec env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -D -f ";
const std::string kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

bool haveTool(const std::string& name) {
  return runShell("command -v " + name + " >/dev/null").status == 0;
}

// Mounting needs root and a machine that lets a mount namespace be made.
bool mountingAllowed() {
  static const bool allowed = [] {
    support::ScratchDir scratch;
    return runShell("unshare -m sh -c " +
                    shellQuoted("mount -t tmpfs -o size=4k tmpfs " + shellQuoted(scratch.str())))
               .status == 0;
  }();
  return allowed;
}

class FailedSave : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(game());
    oldFile = Bytes(174, 0);
    for (std::size_t i = 0; i < oldFile.size(); ++i) oldFile[i] = static_cast<std::uint8_t>(i * 7);
    writeBytes(settingsFile(), oldFile);
  }

  fs::path game() const { return dir / "game"; }
  fs::path settingsFile() const { return game() / "varnidex.hst"; }
  // The temp file of the program that the shell runs with exec, for strace -P.
  std::string tempFileInShell() const {
    return shellQuoted((game() / "varnidex.hst.tmp-").string()) + "$$";
  }
  // A temp file of any process.
  std::vector<fs::path> tempFiles() const {
    std::vector<fs::path> found;
    for (const std::string& name : entriesOf(game())) {
      if (name.starts_with("varnidex.hst.tmp-")) found.push_back(game() / name);
    }
    return found;
  }
  std::string probeCommand() const { return shellQuoted(kProbe) + " " + shellQuoted(game()); }
  // Shell commands that make the game directory read-only inside a mount namespace.
  std::string readOnlyGame() const {
    const std::string quoted = shellQuoted(game());
    return "mount --bind " + quoted + " " + quoted + " && mount -o remount,bind,ro " + quoted +
           " && ";
  }

  void expectFailure(const Finished& run, const std::string& reason) {
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(reason), std::string::npos) << run.out;
  }
  void expectOldFileKept() {
    EXPECT_EQ(readBytes(settingsFile()), oldFile);
    EXPECT_EQ(entriesOf(game()), std::vector<std::string>{"varnidex.hst"});
  }

  support::ScratchDir dir;
  Bytes oldFile;
};

struct Injection {
  const char* name;
  const char* syscall;
  const char* error;
  const char* reason;
};

class InjectedError : public FailedSave, public testing::WithParamInterface<Injection> {};

TEST_P(InjectedError, LeavesTheOldFileAndNoTempFile) {
  ASSERT_TRUE(haveTool("strace")) << "these tests need strace (Debian package strace)";
  const Injection& injection = GetParam();
  // -P limits the injection to calls on the temp file and on its directory,
  // which the rename goes through, so loading and the loader's own files are
  // not hit.
  const std::string inject = "-o /dev/null -P " + tempFileInShell() + " -P " + shellQuoted(game()) +
                             " -e inject=" + injection.syscall + ":error=" + injection.error + " ";
  expectFailure(runShell(kUnderStrace + inject + probeCommand()), injection.reason);
  expectOldFileKept();
}

// Each call gets an error of its own, so the reason shows which call failed.
INSTANTIATE_TEST_SUITE_P(
    Syscalls, InjectedError,
    testing::Values(Injection{"WriteDiskFull", "pwrite64", "ENOSPC", "No space left on device"},
                    Injection{"WriteTooLarge", "pwrite64", "EFBIG", "File too large"},
                    Injection{"Permissions", "fchmod", "EPERM", "set the permissions of"},
                    Injection{"Fsync", "fsync", "EIO", "flush "},
                    Injection{"Close", "close", "EDQUOT", "close "},
                    Injection{"Rename", "rename,renameat,renameat2", "EPERM", "rename "}),
    [](const testing::TestParamInfo<Injection>& row) { return std::string(row.param.name); });

// A file-size limit below 174 bytes stops a write part-way: the program
// does not die of SIGXFSZ, and a write in place puts the old bytes back.
struct SizeLimitCase {
  const char* name;
  bool hardLinked;    // written in place
  bool putBackFails;  // the write that puts the old bytes back fails as well
  const char* reason;
};

class SizeLimit : public FailedSave, public testing::WithParamInterface<SizeLimitCase> {};

TEST_P(SizeLimit, StopsTheSaveWithAReasonAndLeavesNoMix) {
  ASSERT_TRUE(haveTool("prlimit")) << "this test needs prlimit (Debian package util-linux)";
  const SizeLimitCase& limit = GetParam();
  if (limit.hardLinked) fs::create_hard_link(settingsFile(), dir / "other.hst");
  std::string command = "exec prlimit --fsize=100 ";
  if (limit.putBackFails) {
    ASSERT_TRUE(haveTool("strace")) << "this test needs strace (Debian package strace)";
    // Its first write stops at 100 bytes, its second fails: the third puts back.
    command += kUnderStrace.substr(5) + "-o /dev/null -P " + shellQuoted(settingsFile()) +
               " -e inject=pwrite64:error=EIO:when=3 ";
  }
  const Finished run = runShell(command + probeCommand());
  expectFailure(run, limit.reason);
  if (limit.putBackFails) {
    EXPECT_NE(readBytes(settingsFile()), oldFile);
    return;
  }
  EXPECT_EQ(readBytes(settingsFile()), oldFile);
  EXPECT_TRUE(tempFiles().empty());
  if (limit.hardLinked) {
    EXPECT_EQ(readBytes(dir / "other.hst"), oldFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SizeLimit,
    testing::Values(SizeLimitCase{"ByRename", false, false, "File too large"},
                    SizeLimitCase{"InPlace", true, false, "write "},
                    SizeLimitCase{"InPlaceNotPutBack", true, true,
                                  "the file holds part of the new settings: write "}),
    [](const testing::TestParamInfo<SizeLimitCase>& row) { return std::string(row.param.name); });

// The read under the lock fails (its open, or the read itself): the save
// says so, and does not take the failure for another program's change.
TEST_F(FailedSave, AReadErrorUnderTheLockIsNamed) {
  ASSERT_TRUE(haveTool("strace")) << "this test needs strace (Debian package strace)";
  // Opens of the file and its directory: the load's, the directory's and the
  // file's for the lock, then the save's; reads of the file: the load's, then
  // the save's.
  for (const char* inject : {"read:error=EIO:when=2", "openat:error=EIO:when=4"}) {
    SCOPED_TRACE(inject);
    const std::string strace = "-o /dev/null -P " + shellQuoted(settingsFile()) + " -P " +
                               shellQuoted(game()) + " -e inject=" + inject + " ";
    expectFailure(runShell(kUnderStrace + strace + probeCommand()),
                  "cannot read " + settingsFile().string() + ": Input/output error");
    expectOldFileKept();
  }
}

// The game directory is moved away and another put in its place while the
// save waits for its lock: the change lands in the directory that was
// locked, or the save fails; the new directory is not written unlocked.
TEST_F(FailedSave, ADirectorySwappedDuringTheSaveIsNotWrittenUnlocked) {
  ASSERT_TRUE(haveTool("strace")) << "this test needs strace (Debian package strace)";
  const fs::path moved = dir / "moved";
  // The second flock of the file is the save's: it returns two seconds late.
  const std::string slowed = kUnderStrace + "-o /dev/null -P " + shellQuoted(settingsFile()) +
                             " -e inject=flock:delay_exit=2000000:when=2 " + probeCommand();
  const std::string script =
      "(" + slowed + ") 2>" + shellQuoted(dir / "err") + " & sleep 0.6; mv " + shellQuoted(game()) +
      " " + shellQuoted(moved) + " && mkdir " + shellQuoted(game()) + " && cp " +
      shellQuoted(moved / "varnidex.hst") + " " + shellQuoted(game()) + " && wait $!";
  const Finished run = runShell(script);
  EXPECT_EQ(readBytes(settingsFile()), oldFile);
  if (run.status == 0) {
    EXPECT_NE(readBytes(moved / "varnidex.hst"), oldFile);
  } else {
    EXPECT_EQ(readBytes(moved / "varnidex.hst"), oldFile);
  }
  EXPECT_EQ(entriesOf(game()), std::vector<std::string>{"varnidex.hst"});
  EXPECT_EQ(entriesOf(moved), std::vector<std::string>{"varnidex.hst"});
}

TEST_F(FailedSave, CrashBeforeTheRenameKeepsTheOldFileAndTheNextSaveSucceeds) {
  ASSERT_TRUE(haveTool("strace")) << "this test needs strace (Debian package strace)";
  const std::string killAtRename = "-o /dev/null -P " + shellQuoted(game()) +
                                   " -e inject=rename,renameat,renameat2:signal=SIGKILL ";
  const Finished crashed = runShell(kUnderStrace + killAtRename + probeCommand());
  ASSERT_NE(crashed.status, 0) << crashed.out;
  EXPECT_EQ(readBytes(settingsFile()), oldFile);
  ASSERT_EQ(tempFiles().size(), 1u);
  const Bytes newImage = readBytes(tempFiles()[0]);
  ASSERT_NE(newImage, oldFile);

  const Finished next = runShell(probeCommand());
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(readBytes(settingsFile()), newImage);
  EXPECT_EQ(entriesOf(game()), std::vector<std::string>{"varnidex.hst"});
}

// Without the flush of the directory, a crash soon after the save could undo the rename.
TEST_F(FailedSave, TheDirectoryIsFlushedAfterTheRename) {
  ASSERT_TRUE(haveTool("strace")) << "this test needs strace (Debian package strace)";
  const fs::path trace = dir / "trace";
  const Finished saved = runShell(kUnderStrace + "-y -e trace=fsync,rename,renameat,renameat2 -o " +
                                  shellQuoted(trace) + " " + probeCommand());
  ASSERT_EQ(saved.status, 0) << saved.out;
  const Bytes bytes = readBytes(trace);
  const std::string calls(bytes.begin(), bytes.end());
  const auto rename = calls.find("rename");
  ASSERT_NE(rename, std::string::npos) << calls;
  EXPECT_TRUE(std::regex_search(calls.substr(rename),
                                std::regex("fsync\\([0-9]+<" + game().string() + ">\\) += 0")))
      << calls;
}

TEST_F(FailedSave, FullDiskLeavesTheOldFile) {
  if (!mountingAllowed()) GTEST_SKIP() << "this machine does not allow a mount namespace";
  // The game directory becomes a one-page tmpfs that the old file fills; what
  // the save left is copied out before the namespace and its tmpfs go away.
  const fs::path keep = dir / "old.hst";
  const fs::path after = dir / "after.hst";
  const fs::path listing = dir / "listing";
  writeBytes(keep, oldFile);
  const std::string script =
      "mount -t tmpfs -o size=4k tmpfs " + shellQuoted(game()) + " || exit 99\n" + "cp " +
      shellQuoted(keep) + " " + shellQuoted(settingsFile()) + "\n" +
      "dd if=/dev/zero of=" + shellQuoted(game() / "filler") + " bs=1k 2>/dev/null\n" +
      probeCommand() + "\nstatus=$?\n" + "cp " + shellQuoted(settingsFile()) + " " +
      shellQuoted(after) + "\n" + "ls -A " + shellQuoted(game()) + " > " + shellQuoted(listing) +
      "\n" + "exit $status\n";

  expectFailure(runShell("unshare -m sh -c " + shellQuoted(script)), "No space left on device");
  EXPECT_EQ(readBytes(after), oldFile);
  const Bytes names = readBytes(listing);
  EXPECT_EQ(std::string(names.begin(), names.end()), "filler\nvarnidex.hst\n");
}

// No file can be renamed over a mount point, so the file is written through the mount.
TEST_F(FailedSave, ABindMountedFileIsSavedInPlace) {
  if (!mountingAllowed()) GTEST_SKIP() << "this machine does not allow a mount namespace";
  const fs::path mounted = dir / "elsewhere.hst";
  writeBytes(mounted, oldFile);
  const std::string script = "mount --bind " + shellQuoted(mounted) + " " +
                             shellQuoted(settingsFile()) + " || exit 99\n" + probeCommand();
  const Finished saved = runShell("unshare -m sh -c " + shellQuoted(script));
  ASSERT_EQ(saved.status, 0) << saved.out;
  Bytes expected = oldFile;
  expected[2] ^= 1;  // what the probe changes: the low bit of stargate_cost_tritanium
  EXPECT_EQ(readBytes(mounted), expected);
  expectOldFileKept();  // the file under the mount
}

TEST_F(FailedSave, ReadOnlyDirectoryLeavesTheOldFile) {
  if (!mountingAllowed()) GTEST_SKIP() << "this machine does not allow a mount namespace";
  expectFailure(runShell("unshare -m sh -c " + shellQuoted(readOnlyGame() + probeCommand())),
                "Read-only file system");
  expectOldFileKept();
}

TEST_F(FailedSave, ReadOnlyDirectoryGetsNoNewFile) {
  if (!mountingAllowed()) GTEST_SKIP() << "this machine does not allow a mount namespace";
  fs::remove(settingsFile());
  expectFailure(runShell("unshare -m sh -c " + shellQuoted(readOnlyGame() + probeCommand())),
                "Read-only file system");
  EXPECT_TRUE(fs::is_empty(game()));
}

// Another user, for whom permission bits count.
class SaveAsNobody : public FailedSave {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
    ASSERT_TRUE(haveTool("setpriv")) << "this test needs setpriv (Debian package util-linux)";
    FailedSave::SetUp();
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(game(), fs::perms(0755));
  }
};

TEST_F(SaveAsNobody, FileOfAnotherUserIsRefused) {
  fs::permissions(settingsFile(), fs::perms(0644));
  expectFailure(runShell(kAsNobody + probeCommand()),
                "the file is write-protected: Permission denied");
  expectOldFileKept();
}

// What a save in place must keep: the inode, so every link; the owner; the mode.
struct FileIdentity {
  ino_t inode;
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return {st.st_ino, st.st_uid, st.st_gid, st.st_mode};
}

// A rename would make the file nobody's, or cannot be done at all; a
// directory that cannot be read cannot even be locked.
struct InPlaceCase {
  const char* name;
  unsigned directoryMode;
};

class SaveInPlaceAsNobody : public SaveAsNobody, public testing::WithParamInterface<InPlaceCase> {};

TEST_P(SaveInPlaceAsNobody, KeepsTheFileAndItsOwner) {
  fs::permissions(game(), fs::perms(GetParam().directoryMode));
  fs::permissions(settingsFile(), fs::perms(0666));
  const FileIdentity before = identityOf(settingsFile());
  const Finished saved = runShell(kAsNobody + probeCommand());
  ASSERT_EQ(saved.status, 0) << saved.out;
  Bytes expected = oldFile;
  expected[2] ^= 1;  // what the probe changes: the low bit of stargate_cost_tritanium
  EXPECT_EQ(readBytes(settingsFile()), expected);
  EXPECT_EQ(identityOf(settingsFile()), before);
  EXPECT_EQ(entriesOf(game()), std::vector<std::string>{"varnidex.hst"});
}

INSTANTIATE_TEST_SUITE_P(Directories, SaveInPlaceAsNobody,
                         testing::Values(InPlaceCase{"WritableByAll", 0777},
                                         InPlaceCase{"OfAnotherUser", 0755},
                                         InPlaceCase{"SearchableButNotReadable", 0711}),
                         [](const testing::TestParamInfo<InPlaceCase>& row) {
                           return std::string(row.param.name);
                         });

// A write by anyone but root clears the set-user-ID and set-group-ID bits of
// a file; a save keeps them, by rename and in place.
TEST_F(SaveAsNobody, TheOwnersSaveKeepsTheSetUserAndGroupIdBits) {
  for (const unsigned directoryMode : {0777u, 0755u}) {
    SCOPED_TRACE(directoryMode == 0777 ? "by rename" : "in place");
    fs::permissions(game(), fs::perms(directoryMode));
    ASSERT_EQ(::chown(settingsFile().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(settingsFile().c_str(), 06775), 0);
    const Finished saved = runShell(kAsNobody + probeCommand());
    ASSERT_EQ(saved.status, 0) << saved.out;
    EXPECT_NE(readBytes(settingsFile()), oldFile);
    EXPECT_EQ(identityOf(settingsFile()).mode & 07777, 06775u);
    oldFile = readBytes(settingsFile());
  }
}

TEST_F(SaveAsNobody, ADirectoryOfAnotherUserIsNamedWhenNoFileCanBeMade) {
  fs::remove(settingsFile());
  expectFailure(runShell(kAsNobody + probeCommand()),
                "cannot create a file in " + game().string() + ": Permission denied");
  EXPECT_TRUE(fs::is_empty(game()));
}

}  // namespace
}  // namespace varnidex
