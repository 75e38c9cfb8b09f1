// varnidex-cli and a settings file it must not take for the defaults: one
// that exists but cannot be read, an empty directory name, an import source
// that is no text file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/cli/cli_fixture.hpp"

namespace varnidex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                            "--clear-groups"};

// LeakSanitizer cannot stop the world of a process that strace already traces.
std::string withoutLeakCheck() {
  const char* options = std::getenv("ASAN_OPTIONS");
  const std::string given = options != nullptr ? options : "";
  return "ASAN_OPTIONS=" + given + (given.empty() ? "" : ":") + "detect_leaks=0";
}

// Every subcommand that reads DIR's settings file, with dir standing for DIR.
std::vector<std::vector<std::string>> readingCommands(const std::string& dir,
                                                      const std::string& other) {
  return {{"show", dir},
          {"show", "--json", dir},
          {"get", dir, "nova_chance"},
          {"check", dir},
          {"diff", dir, other},
          {"diff", other, dir},
          {"set", dir, "nova_chance=3"},
          {"import", dir, "-"}};
}

Config hostsConfig() {
  Config config;
  config.set_nova_chance(17);
  config.set_fighter_skill(Robots, 140);
  return config;
}

class UnreadableFile : public CliTest {
 protected:
  // Expects every reading subcommand to fail with status 1 and reason, writing nothing.
  void expectEveryReaderFails(const std::vector<std::string>& wrapper, const std::string& reason) {
    const Bytes before = readBytes(settingsFile(game));
    for (const std::vector<std::string>& arguments : readingCommands(game, other)) {
      SCOPED_TRACE(arguments[0] + " " + arguments[1]);
      const CliRun failed = runThrough(wrapper, arguments, "nova_chance = 3\n");
      EXPECT_EQ(failed.status, arguments[0] == "diff" ? 2 : 1);  // diff: could not compare
      EXPECT_THAT(failed.out, IsEmpty());
      EXPECT_THAT(failed.err, HasSubstr("cannot read " + settingsFile(game) + ": " + reason));
      EXPECT_EQ(readBytes(settingsFile(game)), before);
      EXPECT_EQ(support::entriesOf(game), std::vector<std::string>{"varnidex.hst"});
    }
  }

  const std::string game = gameDirectory("game");
  const std::string other = gameDirectory("other");
};

TEST_F(UnreadableFile, OfAnotherUserFailsEverySubcommandThatReadsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  writeConfig(game, hostsConfig());
  fs::permissions(scratch.path(), fs::perms(0755));
  fs::permissions(game, fs::perms(0777));
  fs::permissions(settingsFile(game), fs::perms(0600));
  expectEveryReaderFails(kAsNobody, "Permission denied");
  // init writes without reading, but not over a file that is there.
  EXPECT_EQ(runThrough(kAsNobody, {"init", game}).status, 2);
  EXPECT_EQ(readBytes(settingsFile(game)), imageOf(hostsConfig()));
}

TEST_F(UnreadableFile, WithAReadErrorFailsEverySubcommandThatReadsIt) {
  writeConfig(game, hostsConfig());
  expectEveryReaderFails({"/usr/bin/env", withoutLeakCheck(), "strace", "-f", "-o", "/dev/null",
                          "-P", settingsFile(game), "-e", "inject=read:error=EIO"},
                         "Input/output error");
}

TEST_F(UnreadableFile, ThatIsADirectoryFailsEverySubcommandThatReadsIt) {
  fs::create_directory(settingsFile(game));
  for (const std::vector<std::string>& arguments : readingCommands(game, other)) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const CliRun failed = run(arguments, "nova_chance = 3\n");
    EXPECT_EQ(failed.status, arguments[0] == "diff" ? 2 : 1);
    EXPECT_THAT(failed.out, IsEmpty());
    EXPECT_THAT(failed.err,
                HasSubstr("cannot read " + settingsFile(game) + ": not a regular file"));
    EXPECT_TRUE(fs::is_empty(settingsFile(game)));
  }
}

TEST_F(CliTest, AnEmptyDirectoryNameIsRefusedAndNothingIsReadOrWritten) {
  const std::string game = gameDirectory("game");
  const bool rootFileThere = fs::exists("/varnidex.hst");
  const std::vector<std::vector<std::string>> commands{{"show", ""},
                                                       {"get", "", "nova_chance"},
                                                       {"set", "", "nova_chance=3"},
                                                       {"import", "", "-"},
                                                       {"check", ""},
                                                       {"diff", "", game},
                                                       {"diff", game, ""},
                                                       {"init", ""},
                                                       {"init", "--force", ""}};
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments[0]);
    const CliRun refused = run(arguments, "nova_chance = 3\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.out, IsEmpty());
    EXPECT_THAT(refused.err, HasSubstr("the game directory is an empty name"));
  }
  EXPECT_EQ(fs::exists("/varnidex.hst"), rootFileThere);
  if (!rootFileThere) fs::remove("/varnidex.hst");
  EXPECT_TRUE(fs::is_empty(game));
}

TEST_F(CliTest, ImportFromADirectoryOrAnUnreadableFileWritesNothing) {
  const std::string game = gameDirectory("game");
  writeConfig(game, hostsConfig());
  const std::string source = gameDirectory("source");
  const CliRun fromDirectory = run({"import", game, source});
  EXPECT_EQ(fromDirectory.status, 2);
  EXPECT_THAT(fromDirectory.err, HasSubstr("cannot read " + source + ": Is a directory"));

  const std::string text = (scratch / "settings.txt").string();
  std::ofstream(text) << "nova_chance = 3\n";
  const CliRun withError = runThrough({"/usr/bin/env", withoutLeakCheck(), "strace", "-f", "-o",
                                       "/dev/null", "-P", text, "-e", "inject=read:error=EIO"},
                                      {"import", game, text});
  EXPECT_EQ(withError.status, 2);
  EXPECT_THAT(withError.err, HasSubstr("cannot read " + text + ": Input/output error"));
  EXPECT_EQ(readBytes(settingsFile(game)), imageOf(hostsConfig()));
}

// The write in place went through and only its flush failed: the file holds
// the new settings, and the message must not say otherwise.
TEST_F(CliTest, AFailedFlushAfterAWriteInPlaceSaysTheSettingsWereWritten) {
  const std::string game = gameDirectory("game");
  writeConfig(game, hostsConfig());
  fs::create_hard_link(settingsFile(game), game + "/other");
  const CliRun unflushed =
      runThrough({"/usr/bin/env", withoutLeakCheck(), "strace", "-f", "-o", "/dev/null", "-P",
                  settingsFile(game), "-e", "inject=fsync:error=EIO"},
                 {"set", game, "nova_chance=77"});
  EXPECT_EQ(unflushed.status, 1);
  EXPECT_EQ(unflushed.err, "varnidex-cli: written in place, but could not flush " +
                               settingsFile(game) + ": Input/output error\n");
  EXPECT_EQ(run({"get", game, "nova_chance"}).out, "77\n");
}

// A file-size limit below 174 bytes stops the write in place of a
// hard-linked file after 100 bytes: the program does not die of SIGXFSZ, the
// old bytes are put back, and the message says the truth. Where they cannot
// be put back (the third write fails too), it says the file holds part of
// the new settings.
TEST_F(CliTest, ASizeLimitedWriteInPlaceLeavesNoMix) {
  const std::string game = gameDirectory("game");
  writeConfig(game, hostsConfig());
  fs::create_hard_link(settingsFile(game), game + "/other");
  const Bytes before = readBytes(settingsFile(game));
  const std::vector<std::string> set = {"set", game, "stargates_enabled=no", "missile_damage=7"};
  const CliRun limited = runThrough({"/usr/bin/prlimit", "--fsize=100"}, set);
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err,
            "varnidex-cli: not saved: write " + settingsFile(game) + ": File too large\n");
  EXPECT_EQ(readBytes(settingsFile(game)), before);

  const CliRun mixed = runThrough(
      {"/usr/bin/prlimit", "--fsize=100", "/usr/bin/env", withoutLeakCheck(), "strace", "-f", "-o",
       "/dev/null", "-P", settingsFile(game), "-e", "inject=pwrite64:error=EIO:when=3"},
      set);
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.err, "varnidex-cli: the file holds part of the new settings: write " +
                           settingsFile(game) + ": File too large\n");
  EXPECT_NE(readBytes(settingsFile(game)), before);
}

TEST_F(CliTest, ASaveNamesTheDirectoryWhereNoFileCanBeMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
  const std::string game = gameDirectory("game");
  fs::permissions(scratch.path(), fs::perms(0755));
  const CliRun failed = runThrough(kAsNobody, {"set", game, "nova_chance=3"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err,
              HasSubstr("not saved: cannot create a file in " + game + ": Permission denied"));
  EXPECT_TRUE(fs::is_empty(game));
}

}  // namespace
}  // namespace varnidex::test
