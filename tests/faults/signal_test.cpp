// Signals that end the program, at random moments of a run, also while
// digits are typed and while F10 saves: the terminal is given back, and the
// file is the old or the new image, never torn, with no temp file beside it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/faults/fault_fixture.hpp"
#include "tests/support/seed.hpp"

namespace varnidex::e2e {
namespace {

using namespace std::chrono_literals;

enum class Moment { Anytime, DigitEntry, Saving };

class SignalMomentTest : public FaultTest,
                         public ::testing::WithParamInterface<std::tuple<int, Moment>> {};

// Whether pid runs the program itself yet, not the launcher's child before its exec.
bool runsTheProgram(pid_t pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) ==
         std::filesystem::path(kProgram);
}

TEST_P(SignalMomentTest, GivesTheTerminalBackAndLeavesTheOldOrTheNewFile) {
  const auto [signal, moment] = GetParam();
  const unsigned seed = support::testSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto upTo = [&](std::chrono::milliseconds most) {
    return std::chrono::microseconds(std::uniform_int_distribution<long>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(most).count())(random));
  };
  writeFile(oldImage());
  const auto pane = start();
  const pid_t pid = programPid();
  ASSERT_TRUE(waitUntil([&] { return runsTheProgram(pid); }));

  std::chrono::microseconds delay{};
  switch (moment) {
    case Moment::Anytime:  // start-up, the first drawing or the wait for a key
      delay = upTo(300ms);
      break;
    case Moment::DigitEntry:
      ASSERT_TRUE(selected(*pane, 24, "yes", 4));
      pane->keys({"Down"});
      pane->type("12");
      delay = upTo(30ms);
      break;
    case Moment::Saving:
      ASSERT_TRUE(selected(*pane, 24, "yes", 4));
      pane->type("+");
      pane->keys({"F10"});
      delay = upTo(10ms);
      break;
  }
  std::this_thread::sleep_for(delay);  // the random moment itself
  // Too late where a save has ended the run already.
  ASSERT_TRUE(kill(pid, signal) == 0 || (errno == ESRCH && moment == Moment::Saving));
  SCOPED_TRACE("signal after " + std::to_string(delay.count()) + " us");

  ASSERT_TRUE(waitUntil([&] { return report.lines().size() >= 2; })) << pane->describe();
  const Bytes file = fileBytes();
  if (moment == Moment::Saving) {
    // A signal that comes once the save is done may still end the run.
    EXPECT_TRUE(file == oldImage() || file == toggledImage(oldImage()));
  } else {
    EXPECT_EQ(file, oldImage());
  }
  if (report.lines()[1] == "exit 0") {
    // The save was under way: it ends the run as F10 does.
    EXPECT_EQ(moment, Moment::Saving);
    EXPECT_EQ(file, toggledImage(oldImage()));
    EXPECT_TRUE(endedWith(*pane, kSaveFarewell));
  } else {
    EXPECT_EQ(report.lines()[1], "signal " + std::to_string(signal));
    EXPECT_TRUE(terminalRestored(*pane));
  }
  EXPECT_EQ(directoryListing(), std::set<std::string>{kSettingsName});
}

// Every other signal that ends a program by default, sent while the editor
// waits for a key: first the terminal is the shell's again (its modes as
// `stty -g` shows them, the normal screen), then the program ends by the
// signal. The launcher forbids core files, so those that dump one leave none.
class StraySignalTest : public FaultTest, public ::testing::WithParamInterface<int> {};

TEST_P(StraySignalTest, RestoresTheTerminalThenEndsByTheSignal) {
  const int signal = GetParam();
  writeFile(oldImage());
  const std::string modesBefore = directory.string() + ".stty";
  const auto pane = startThrough({"/bin/sh", "-c", "stty -g >\"$0\" && exec \"$@\"", modesBefore},
                                 directory.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  ASSERT_EQ(kill(programPid(), signal), 0);
  ASSERT_TRUE(endsAs("signal " + std::to_string(signal))) << pane->describe();

  EXPECT_TRUE(terminalRestored(*pane));
  const Finished modes = runProgram({"stty", "-g", "-F", pane->format("#{pane_tty}")});
  std::ifstream before(modesBefore);
  std::string expected;
  std::getline(before, expected);
  std::filesystem::remove(modesBefore);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(modes.out, expected + "\n");
  EXPECT_EQ(pane->everything().find("Thank you"), std::string::npos);
  EXPECT_EQ(fileBytes(), oldImage());
  EXPECT_EQ(directoryListing(), std::set<std::string>{kSettingsName});
}

INSTANTIATE_TEST_SUITE_P(Signals, StraySignalTest,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                                           SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN,
                                           SIGRTMIN + 1, SIGRTMAX),
                         [](const ::testing::TestParamInfo<int>& row) {
                           if (row.param >= SIGRTMIN) {
                             return "RTMIN" + std::to_string(row.param - SIGRTMIN);
                           }
                           return std::string(sigabbrev_np(row.param));
                         });

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Moment>>& row) {
  static const char* const moments[] = {"Anytime", "DigitEntry", "Saving"};
  return std::string(sigabbrev_np(std::get<0>(row.param))) +
         moments[static_cast<int>(std::get<1>(row.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalMomentTest,
    ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM),
                       ::testing::Values(Moment::Anytime, Moment::DigitEntry, Moment::Saving)),
    caseName);

// As under nohup, or a shell without job control that starts a job in the
// background: signals ignored at start do not end the program.
TEST_F(FaultTest, SignalsIgnoredAtStartStayIgnored) {
  writeFile(oldImage());
  const auto pane = startThrough({"/bin/sh", "-c", "trap '' HUP TERM INT QUIT; exec \"$0\" \"$@\""},
                                 directory.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  for (const int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    ASSERT_EQ(kill(programPid(), signal), 0);
  }
  // Had one of them been caught, the program would have ended before reading the key.
  pane->type("+");
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
  EXPECT_EQ(fileBytes(), oldImage());
}

// Stopped by someone else (kill -STOP), the program cannot give the terminal
// back first: the shell writes over its screen and sets its own modes. A
// continue must bring the whole screen back and the keys working.
TEST_F(FaultTest, AStopFromOutsideAndAContinueBringTheWholeScreenBack) {
  const std::string pidFile = directory.string() + ".pid";
  TmuxSession pane({"sh", "-c", "PS1='$ ' exec bash --norc --noprofile -i"}, 80, 50,
                   directory.string());
  ASSERT_TRUE(waitUntil([&] { return pane.line(1).rfind("$ ", 0) == 0; })) << pane.describe();
  pane.type("sh -c 'echo $$ >" + pidFile + "; exec " + kProgram + " " + directory.string() + "'");
  pane.keys({"Enter"});
  ASSERT_TRUE(selected(pane, 24, "yes", 4));
  pane.keys({"PgDn"});
  pane.keys({"Down"});
  ASSERT_TRUE(selected(pane, 29, "no ", 6));
  const std::vector<std::string> before = pane.lines();
  pid_t pid = 0;
  std::ifstream(pidFile) >> pid;
  std::filesystem::remove(pidFile);
  ASSERT_GT(pid, 0);

  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(waitUntil([&] { return pane.text().find("Stopped") != std::string::npos; }))
      << pane.describe();
  resumeInTheShell(pane, before);
}

}  // namespace
}  // namespace varnidex::e2e
