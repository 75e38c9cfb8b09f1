// varnidex-cli as a host types it: directories that are not there, mistyped
// options, names in other letter cases or by the screen's race labels, typos,
// and the listing of what each setting allows.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/cli/cli_fixture.hpp"

namespace varnidex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Every subcommand that reads or writes a game directory refuses one that is
// not there, or is not a directory, and takes a -x there for a mistyped
// option; nothing is written in either case.
TEST_F(CliTest, AMissingDirectoryOrAStrayOptionIsRefusedByEveryCommand) {
  // The missing directory would lie inside game, so the check that game is empty after the loop
  // also covers anything created under that path.
  const std::string game = gameDirectory("game");
  const std::string missing = game + "/missing";
  const std::string file = (scratch / "plain-file").string();
  support::writeText(file, "not a directory");
  struct Case {
    std::vector<std::string> arguments;  // DIR stands for the directory tried
    int status;                          // for a directory that is not there
  };
  // diff is tried with the bad directory in either place and against the defaults. It answers 2
  // where the other commands answer 1, so a failed comparison has a status of its own.
  const std::vector<Case> cases{
      {{"show", "DIR"}, 1},
      {{"show", "--json", "DIR"}, 1},
      {{"get", "DIR", "stargates_enabled"}, 1},
      {{"set", "DIR", "stargates_enabled=no"}, 1},
      {{"import", "DIR", "-"}, 1},
      {{"check", "DIR"}, 1},
      {{"init", "DIR"}, 1},
      {{"init", "--force", "DIR"}, 1},
      {{"diff", "DIR", game}, 2},
      {{"diff", game, "DIR"}, 2},
      {{"diff", "--defaults", "DIR"}, 2},
  };
  // Takes the arguments by value, so the case keeps its DIR and can be filled in again for the
  // next directory.
  auto with = [](std::vector<std::string> arguments, const std::string& directory) {
    for (std::string& argument : arguments) {
      if (argument == "DIR") argument = directory;
    }
    return arguments;
  };
  for (const Case& c : cases) {
    const std::string command = c.arguments[0];
    // Only the import case reads this text. It is a valid setting, so a refusal there must come
    // from the directory and not from the input.
    const CliRun absent = run(with(c.arguments, missing), "stargates_enabled = no\n");
    EXPECT_EQ(absent.status, c.status) << command;
    EXPECT_EQ(absent.err, "varnidex-cli: no such directory: " + missing + "\n") << command;
    EXPECT_THAT(absent.out, IsEmpty());
    EXPECT_FALSE(fs::exists(missing));

    const CliRun notDirectory = run(with(c.arguments, file), "stargates_enabled = no\n");
    EXPECT_EQ(notDirectory.status, c.status) << command;
    EXPECT_EQ(notDirectory.err, "varnidex-cli: not a directory: " + file + "\n") << command;
    EXPECT_EQ(support::readText(file), "not a directory");

    // In the directory's place -h does not ask for help, and a lone - is no directory either,
    // though import takes it as its FILE for standard input. All three give status 2, also for
    // commands that answer 1 to a missing directory.
    for (const std::string option : {"-h", "-x", "-"}) {
      const CliRun stray = run(with(c.arguments, option), "stargates_enabled = no\n");
      EXPECT_EQ(stray.status, 2) << command << " " << option;
      EXPECT_EQ(stray.err, "varnidex-cli: " + command + " has no option " + option +
                               "\nUsage: varnidex-cli " +
                               (command == "diff"     ? "diff [--defaults] DIR1 DIR2"
                                : command == "show"   ? "show [--json] [DIR]"
                                : command == "get"    ? "get DIR NAME..."
                                : command == "set"    ? "set DIR NAME=VALUE..."
                                : command == "import" ? "import [--raw] DIR FILE"
                                : command == "check"  ? "check DIR"
                                                      : "init [--force] DIR") +
                               "\n");
    }
  }
  // Checked once after all the cases, as game is also the good directory in two of the diff cases.
  EXPECT_TRUE(fs::is_empty(game));

  // The directory forgotten: the first setting is no directory.
  const CliRun forgotten = run({"get", "nova_chance", "stargates_enabled"});
  // The first setting is taken as DIR, so the status is that of a missing directory, but here the
  // message goes on with the usage line.
  EXPECT_EQ(forgotten.status, 1);
  EXPECT_EQ(forgotten.out, "");
  EXPECT_EQ(forgotten.err,
            "varnidex-cli: no such directory: nova_chance\nUsage: varnidex-cli get DIR NAME...\n");

#ifndef _WIN32  // run from a shell in the scratch directory
  // A directory whose name starts with - is reached as ./-x, and as -x once it exists.
  const fs::path dashed = scratch / "-x";
  // Created before the shell runs: only a directory that is there lets get take the bare -x as its
  // DIR, where the loop above saw it refused as an option.
  fs::create_directory(dashed);
  // The shell is needed for its cd, since both names are relative to the working directory. The
  // two commands are joined by &&, so status 0 means that both succeeded.
  const support::Finished inScratch = support::runProgram(
      {"/bin/sh", "-c",
       "cd '" + scratch.path().string() + "' && '" + VARNIDEX_CLI +
           "' set ./-x nova_chance=7 && '" + VARNIDEX_CLI + "' get -x nova_chance"},
      "/dev/null");
  EXPECT_EQ(inScratch.status, 0) << inScratch.err;
  // The output of both commands is collected here, so this also shows that set prints nothing on
  // standard output.
  EXPECT_EQ(inScratch.out, "7\n");
#endif
}

TEST_F(CliTest, NamesAndWordsAreReadInAnyLetterCaseAndRacesByTheirScreenLabels) {
  const std::string directory = gameDirectory("names");
  // Borg and tholian are accepted for the races Cyborg and Crystal, and lizard for lizards. A
  // leading + is allowed on whole numbers and reals alike.
  const CliRun set = run({"set", directory, "Space_Torp_Cost.Borg=+7", "FIGHTER_SKILL.tholian=80",
                          "cmrd_race.Privateer=Never", "hfid_race.lizard=YES",
                          "Stargates_Enabled=No", "stargate_prop_factor=+1.5"});
  ASSERT_EQ(set.status, 0) << set.err;
  // Built through the setters with the stored numbers: no is 0, yes is 1 and never is 2. Comparing
  // the whole image shows that the settings not named got their defaults in the new file.
  Config expected;
  expected.set_space_torp_cost(Cyborg, 7);
  expected.set_fighter_skill(Crystal, 80);
  expected.set_cmrd_race(Privateers, 2);
  expected.set_hfid_race(Lizards, 1);
  expected.set_stargates_enabled(0);
  expected.set_stargate_prop_factor(1.5);
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(expected));
  // Read back by other names than the ones they were set with, so both spellings must lead to the
  // same word; the values come in the order asked.
  EXPECT_EQ(run({"get", directory, "space_torp_cost.cyborg", "Fighter_Skill.Crystal"}).out,
            "7\n80\n");

  struct Case {
    std::string assignment;
    std::string message;
  };
  // A known setting is reported in its listed spelling, Nova_Chance as nova_chance. The line break
  // that ends the 101 message matters: it shows that no hint follows the limits.
  const std::vector<Case> refused{
      {"nova_chanse=5",
       "no setting is named 'nova_chanse'; did you mean nova_chance? ('varnidex-cli describe' "
       "lists every name)"},
      {"fighter_skil.lizard=100",
       "no setting is named 'fighter_skil.lizard'; did you mean fighter_skill.lizards?"},
      {"Nova_Chance=101", "nova_chance = 101: outside its limits 0..100\n"},
      {"nova_chance=++5", "nova_chance = ++5: not a whole number; its limits are 0..100"},
      {"nova_chance=+-5", "nova_chance = +-5: not a whole number"},
      {"stargate_prop_factor=inf", "stargate_prop_factor = inf: not a number"},
      {"stargate_prop_factor=NaN", "stargate_prop_factor = NaN: not a number"},
      {"stargates_enabled=yess", "stargates_enabled = yess: takes no or yes"},
      {"FIGHTER_SKILL=100",
       "FIGHTER_SKILL is set per race: name one, as in "
       "fighter_skill.federation"},
  };
  for (const Case& c : refused) {
    const CliRun refusal = run({"set", directory, c.assignment});
    EXPECT_EQ(refusal.status, 2) << c.assignment;
    EXPECT_THAT(refusal.err, HasSubstr("varnidex-cli: " + c.message)) << c.assignment;
    // These values were typed on the command line, so none of the refusals may suggest import
    // --raw.
    EXPECT_THAT(refusal.err, ::testing::Not(HasSubstr("--raw"))) << c.assignment;
  }
  // Still the image from the first set: no refused assignment changed a byte.
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(expected));
}

// A value a file really held comes back with import --raw; a typo in a
// hand-written file is just out of its limits.
TEST_F(CliTest, TheRawHintIsForWhatShowWroteNotForTypos) {
  const std::string directory = gameDirectory("hint");
  const CliRun typo = run({"import", directory, "-"}, "nova_chance = 101\n");
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(typo.err,
            "varnidex-cli: standard input:1: nova_chance = 101: outside its limits 0..100\n"
            "varnidex-cli: nothing was written\n");
  // The same value as above, now followed by a remark on its limits. That remark is the only
  // difference between the two inputs, and it is what brings up the hint.
  const CliRun shown =
      run({"import", directory, "-"}, "nova_chance = 101  # outside its limits 0..100\n");
  EXPECT_THAT(shown.err, HasSubstr("outside its limits 0..100 (import --raw takes it as it is)"));
  EXPECT_FALSE(fs::exists(settingsFile(directory)));
}

// Takes a record through show --json and back, first refused and then raw, and after that feeds
// import small hand-made objects, good and bad.
TEST_F(CliTest, ImportReadsWhatShowJsonWrites) {
  const std::string source = gameDirectory("source");
  Config odd;
  odd.set_fighter_skill(Robots, 140);
  odd.set_cmrd_race(Lizards, 2);
  odd.set_stargate_prop_factor(1.37);
  odd.set_stargates_enabled(0);
  // Values that import refuses without --raw: 7 is neither no nor yes, 101 is above 100, and
  // infinity is not a finite number. They are stored with the raw setters.
  odd.setRawValue(Field::fighter_bomb, NoRace, 7);
  odd.setRawValue(Field::nova_chance, NoRace, 101);
  odd.setRawReal(Field::stargate_prop_factor, std::numeric_limits<double>::infinity());
  writeConfig(source, odd);
  const std::string json = run({"show", "--json", source}).out;

  const std::string target = gameDirectory("target");
  // One run reports more than one fault, since both messages are looked for in the same output.
  const CliRun refused = run({"import", target, "-"}, json);
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("standard input: fighter_bomb = 7: takes no or yes "
                                     "(import --raw takes it as it is)"));
  EXPECT_THAT(refused.err, HasSubstr("nova_chance = 101: outside its limits 0..100 (import"));
  EXPECT_FALSE(fs::exists(settingsFile(target)));

  const CliRun raw = run({"import", "--raw", target, "-"}, json);
  EXPECT_EQ(raw.status, 0) << raw.err;
  // Every byte has to come back, infinity included. JSON has no number for it, so this also shows
  // that show --json writes it in a form import can read.
  EXPECT_EQ(readBytes(settingsFile(target)), imageOf(odd));

  // Edited by hand or by jq: only what it names changes.
  Config clean;
  clean.set_stargate_prop_factor(1.37);
  writeConfig(source, clean);
  // The object starts after two blanks and is still taken as JSON. The target holds fighter_bomb =
  // 7 from the raw import, yet an import that does not name it passes without --raw.
  const CliRun imported = run(
      {"import", target, "-"},
      "  {\"stargate_prop_factor\": 1.37, \"cmrd_race.lizards\": \"never\", \"Nova_Chance\": 9}");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(run({"get", target, "stargate_prop_factor", "cmrd_race.lizards", "nova_chance"}).out,
            "1.37\nnever\n9\n");

  // Wrong types, broken syntax, and numbers too large for a word. Cut to 16 bits,
  // -9223372036854775808 would become 0 and slip inside the limits 0..100, so the range must be
  // checked before the value is narrowed.
  for (const std::string bad :
       {"{\"nova_chance\": true}", "{\"nova_chance\": [1]}", "{nope", "{\"nova_chance\": 5",
        "{\"nova_chance\": 18446744073709551615}", "{\"nova_chance\": -9223372036854775808}"}) {
    const CliRun badJson = run({"import", target, "-"}, bad);
    EXPECT_EQ(badJson.status, 2) << bad;
    EXPECT_THAT(badJson.err, HasSubstr("nothing was written")) << bad;
  }
  // The 9 from the last good import has outlived all the refused ones.
  EXPECT_EQ(run({"get", target, "nova_chance"}).out, "9\n");
  // Not wrapped into a word, even where --raw takes any word.
  const CliRun huge =
      run({"import", "--raw", target, "-"}, "{\"cmrd_cost\": 18446744073709551615}");
  // --raw lifts the limits of a setting but not the size of its word: cut to 16 bits, this number
  // would be stored as -1.
  EXPECT_EQ(huge.status, 2);
  EXPECT_THAT(huge.err, HasSubstr("does not fit a 16-bit word"));
}

// Expectations from the settings' own table: screen place, limits, defaults
// and offsets of a few settings of each kind.
TEST_F(CliTest, DescribeListsWhatEachSettingAllows) {
  const CliRun listed = run({"describe", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // ordered_json keeps the names in the order they were written; the plain json type would sort
  // them, and the comparison with show's order would mean nothing.
  const auto all = nlohmann::ordered_json::parse(listed.out);
  ASSERT_EQ(all.size(), 84u);
  // In show's order, and the sizes cover the 174 bytes exactly once.
  std::vector<std::string> shownNames;
  // show lists every setting even for an empty directory. The name is what stands before the first
  // blank of each line.
  std::istringstream shown(run({"show", gameDirectory("empty")}).out);
  for (std::string line; std::getline(shown, line);) {
    shownNames.push_back(line.substr(0, line.find(' ')));
  }
  std::vector<std::string> describedNames;
  std::vector<int> owner(Config::kImageSize, 0);
  for (const auto& [name, facts] : all.items()) {
    describedNames.push_back(name);
    for (std::size_t b = 0; b < facts["size"].get<std::size_t>(); ++b) {
      ++owner.at(facts["offset"].get<std::size_t>() + b);
    }
  }
  EXPECT_EQ(describedNames, shownNames);
  // Only bytes with exactly one owner are counted, so a gap or an overlap brings the count below
  // 174.
  EXPECT_EQ(std::count(owner.begin(), owner.end(), 1), 174);

  const auto nova = all["nova_chance"];
  EXPECT_EQ(nova["label"], "nova chance");
  EXPECT_EQ(nova["page"], 1);
  EXPECT_EQ(nova["line"], 31);
  EXPECT_EQ(nova["kind"], "number");
  EXPECT_EQ(nova["lowest"], 0);
  EXPECT_EQ(nova["highest"], 100);
  EXPECT_EQ(nova["default"], 1);
  EXPECT_EQ(nova["offset"], 66);
  const auto torps = all["space_torp_cost.cyborg"];
  // For a per-race setting the label is the race's name on the screen and the group is the heading
  // above it. The name made from that label is listed as an alias.
  EXPECT_EQ(torps["label"], "Borg");
  EXPECT_EQ(torps["group"], "Build torps in space (costs)");
  EXPECT_EQ(torps["page"], 2);
  EXPECT_EQ(torps["line"], 8);
  EXPECT_EQ(torps["highest"], 200);
  EXPECT_EQ(torps["offset"], 150);
  EXPECT_THAT(torps["aliases"].get<std::vector<std::string>>(),
              ::testing::Contains("space_torp_cost.borg"));
  const auto factor = all["stargate_prop_factor"];
  EXPECT_EQ(factor["kind"], "real");
  EXPECT_EQ(factor["default"], 1.2);
  EXPECT_EQ(factor["offset"], 16);
  EXPECT_EQ(factor["size"], 8);
  const auto state = all["hfid_race.colonies"];
  // The words stand in the order of their stored numbers: no is 0, yes is 1, never is 2.
  EXPECT_EQ(state["values"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"no", "yes", "never"}));
  EXPECT_EQ(state["default"], "no");
  EXPECT_EQ(state["offset"], 120);
  EXPECT_EQ(all["robships_fax_immune"]["default"], "no");
  EXPECT_EQ(all["fighter_gather"]["offset"], 26);
  EXPECT_EQ(all["fighter_gather"]["line"], 15);
  EXPECT_EQ(all["fighter_gather"]["group"], "Advanced fighter missions");
  EXPECT_EQ(all["cmrd_race.colonies"]["group"], "Core mineral reformation device");
  EXPECT_EQ(all["self_destruction"]["group"], "");  // below the beam weapon, after a blank row

  // Asked for in another letter case and by an alias; the answer uses the listed names and keeps
  // the order of the request.
  const CliRun some = run({"describe", "Nova_Chance", "space_torp_cost.borg", "stargates_enabled"});
  EXPECT_EQ(some.status, 0);
  EXPECT_EQ(some.out,
            "nova_chance: \"nova chance\", page 1 line 31, number 0..100, default 1, offset 66 (2 "
            "bytes)\n"
            "space_torp_cost.cyborg: \"Borg\" (Build torps in space (costs)), page 2 line 8, "
            "number 0..200, default 0, offset 150 (2 bytes)\n"
            "stargates_enabled: \"Stargates enabled\", page 1 line 1, flag no or yes, default "
            "yes, offset 0 (2 bytes)\n");
  const CliRun unknown = run({"describe", "nova_chanse"});
  EXPECT_EQ(unknown.status, 2);
  // An unknown name leaves standard output empty, so a script that reads it gets no partial
  // listing.
  EXPECT_THAT(unknown.out, IsEmpty());
  EXPECT_THAT(unknown.err, HasSubstr("did you mean nova_chance?"));
}

// Every help text fits an 80-column terminal.
TEST_F(CliTest, EveryHelpLineFitsEightyColumns) {
  std::vector<std::vector<std::string>> helps{{"--help"}};
  for (const std::string command :
       {"show", "get", "set", "import", "check", "diff", "init", "describe"}) {
    // These have two words and the general --help only one; the size check below tells them apart
    // by that.
    helps.push_back({command, "--help"});
  }
  for (const auto& arguments : helps) {
    const CliRun help = run(arguments);
    EXPECT_EQ(help.status, 0) << arguments[0];
    EXPECT_THAT(help.out, StartsWith("Usage: varnidex-cli "));
    if (arguments.size() == 1) {  // the list of commands shows each usage whole
      // The blanks at the end are part of the check: the usage has to stand unbroken on one line
      // with space after it, not be cut short or wrapped.
      for (const std::string usage :
           {"diff [--defaults] DIR1 DIR2  ", "describe [--json] [NAME...]  ",
            "import [--raw] DIR FILE  "}) {
        EXPECT_THAT(help.out, HasSubstr("\n  " + usage));
      }
    }
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      // getline has dropped the line break, so a line of exactly 80 characters still passes.
      EXPECT_LE(line.size(), 80u) << arguments[0] << ": " << line;
    }
  }
}

}  // namespace
}  // namespace varnidex::test
