// varnidex-cli end to end: each subcommand's output, status and resulting file.
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/cli/cli_fixture.hpp"

namespace varnidex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// getline takes the newline off each line, and a newline that ends the text opens no further line:
// "a\nb\n" gives two entries, not three. The counts of 84 below depend on that.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Builds a quiet NaN whose low bits hold 0x123. A NaN compares unequal even to itself, so the
// tests follow it by its bits, and the payload shows whether a save or an import kept the whole
// double or put some other NaN in its place.
double nanWithPayload() {
  return std::bit_cast<double>(std::uint64_t{0x7ff8000000000123});
}

// A record whose values are all valid but mostly not the defaults.
Config changedConfig() {
  // SetStoresValuesAtTheirLimits spells these same nine values as command line text and compares
  // the files byte for byte, so a change here needs the same change there.
  Config config;
  config.set_stargates_enabled(0);
  config.set_stargate_cost_mc(9999);
  config.set_stargate_base_range(1);
  // The next double above 1.23, written 1.2300000000000002. Text with fewer digits would read back
  // as 1.23 and fail the byte comparisons.
  config.set_stargate_prop_factor(std::nextafter(1.23, 2.0));
  config.set_fighter_skill(Colonies, 50);
  config.set_cmrd_race(Lizards, 2);
  config.set_hfid_race(Federation, 1);
  config.set_space_torp_cost(Robots, 200);
  config.set_missile_damage(0);
  return config;
}

// A record with a value of each kind that the editor would never write.
Config oddConfig() {
  // The raw setters put in values that the import without --raw refuses. 32767 is the largest
  // signed 16-bit number, so it tests the top of the word as well as the limits of the setting.
  Config config;
  config.setRawValue(Field::stargates_enabled, NoRace, 7);
  config.setRawValue(Field::cmrd_race, Birdmen, 5);
  config.setRawValue(Field::cmrd_cost, NoRace, -1);
  config.setRawValue(Field::space_torp_cost, Colonies, 32767);
  config.setRawReal(Field::stargate_prop_factor, nanWithPayload());
  return config;
}

// The directory holds no settings file here. To show that is no error: it prints the defaults with
// status 0 and nothing on the error stream. The whole text is compared, so a new setting or a
// changed default needs a new golden file.
TEST_F(CliTest, ShowOnDefaultsPrintsTheGoldenText) {
  const std::string golden = readText(VARNIDEX_CLI_TESTS "/show_defaults.txt");
  // Stops here if the golden text could not be read or is empty; otherwise an empty output could
  // match it.
  ASSERT_FALSE(golden.empty());
  const CliRun shown = run({"show", gameDirectory("empty")});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, golden);
  EXPECT_THAT(shown.err, IsEmpty());
}

// Each odd value as show prints it, and check lists the same line.
TEST_F(CliTest, OddValuesShowRawWithWhatIsWrong) {
  // Every change is applied to a fresh default Config, so the expected line is the one odd thing
  // in the file. That lets the test demand that check print this line and nothing else.
  struct Case {
    std::function<void(Config&)> change;
    std::string line;
  };
  const std::vector<Case> cases{
      {[](Config& c) { c.setRawValue(Field::stargates_enabled, NoRace, 7); },
       "stargates_enabled = 7  # not a flag: 0 no, 1 yes"},
      {[](Config& c) { c.setRawValue(Field::fighter_bomb, NoRace, -1); },
       "fighter_bomb = -1  # not a flag: 0 no, 1 yes"},
      {[](Config& c) { c.setRawValue(Field::hfid_race, Colonies, 5); },
       "hfid_race.colonies = 5  # not a state: 0 no, 1 yes, 2 never"},
      {[](Config& c) { c.set_fighter_skill(Cyborg, 49); },
       "fighter_skill.cyborg = 49  # outside its limits 50..200"},
      {[](Config& c) { c.set_stargate_base_range(0); },
       "stargate_base_range = 0  # outside its limits 1..4000"},
      {[](Config& c) { c.set_beam_fuel_usage(1501); },
       "beam_fuel_usage = 1501  # outside its limits 0..1500"},
      {[](Config& c) { c.setRawReal(Field::stargate_prop_factor, 3.5); },
       "stargate_prop_factor = 3.5  # outside its limits 1..3"},
      {[](Config& c) { c.setRawReal(Field::stargate_prop_factor, -0.0); },
       "stargate_prop_factor = -0  # outside its limits 1..3"},
      {[](Config& c) {
         // An infinity can be compared, so it is printed as inf and called outside the limits. A
         // NaN has no place in an order, so the next case expects its bits and another message.
         c.setRawReal(Field::stargate_prop_factor, std::numeric_limits<double>::infinity());
       },
       "stargate_prop_factor = inf  # outside its limits 1..3"},
      {[](Config& c) { c.setRawReal(Field::stargate_prop_factor, nanWithPayload()); },
       "stargate_prop_factor = 0x7ff8000000000123  # not a number: the bits of the double"},
  };
  const std::string directory = gameDirectory("odd");
  for (const Case& c : cases) {
    Config config;
    c.change(config);
    writeConfig(directory, config);
    const CliRun shown = run({"show", directory});
    EXPECT_EQ(shown.status, 0);
    EXPECT_THAT(linesOf(shown.out), ::testing::Contains(c.line));
    // An odd value takes the place of the normal line: it neither drops the setting nor adds a
    // line for the remark.
    EXPECT_EQ(linesOf(shown.out).size(), 84u);
    const CliRun checked = run({"check", directory});
    EXPECT_EQ(checked.status, 1) << c.line;
    // Equality, not a search: this also proves that check finds nothing wrong with the other
    // values, which are the defaults.
    EXPECT_EQ(checked.out, c.line + "\n");
  }
}

TEST_F(CliTest, ShowWritesTheRealInItsShortestExactForm) {
  const std::string directory = gameDirectory("real");
  Config config;
  // Doubles between 1 and 2 lie about 2.2e-16 apart, so this neighbour of 1.23 needs 17
  // significant digits. The second half takes the other extreme: 2.0 must come out as 2, without a
  // point or zeros.
  config.set_stargate_prop_factor(std::nextafter(1.23, 2.0));
  writeConfig(directory, config);
  EXPECT_EQ(run({"get", directory, "stargate_prop_factor"}).out, "1.2300000000000002\n");
  config.set_stargate_prop_factor(2.0);
  writeConfig(directory, config);
  EXPECT_EQ(run({"get", directory, "stargate_prop_factor"}).out, "2\n");
}

TEST_F(CliTest, ShowJsonIsOneObjectInScreenOrder) {
  const std::string directory = gameDirectory("json");
  writeConfig(directory, oddConfig());
  const CliRun shown = run({"show", "--json", directory});
  ASSERT_EQ(shown.status, 0);
  // ordered_json keeps the keys in the order of the text. The plain json type sorts them by name,
  // which would make the comparison of the order below meaningless.
  const auto object = nlohmann::ordered_json::parse(shown.out);
  ASSERT_EQ(object.size(), 84u);

  std::vector<std::string> keys;
  // The " = " makes the prefix test match a whole name: without it a key would also match a line
  // whose name merely begins with that key.
  for (const auto& item : object.items()) keys.push_back(item.key() + " = ");
  const std::vector<std::string> lines = linesOf(run({"show", directory}).out);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_THAT(lines[i], ::testing::StartsWith(keys[i]));

  // Valid values first: flags and states are words, numbers are JSON numbers. The odd ones after
  // them become objects with the raw value and the problem. The NaN's raw value is a string of its
  // bits, since JSON has no way to write a NaN.
  EXPECT_EQ(object["fighter_attack"], "yes");
  EXPECT_EQ(object["robships_fax_immune"], "no");
  EXPECT_EQ(object["fighter_skill.federation"], 100);
  EXPECT_EQ(object["cmrd_race.federation"], "never");
  EXPECT_EQ(object["stargates_enabled"]["raw"], 7);
  EXPECT_EQ(object["stargates_enabled"]["problem"], "not a flag: 0 no, 1 yes");
  EXPECT_EQ(object["stargate_prop_factor"]["raw"], "0x7ff8000000000123");

  // The odd record has a NaN in this setting, so the plain number form needs a file with a valid
  // factor. Here that is the default, 1.2.
  writeConfig(directory, Config{});
  EXPECT_EQ(nlohmann::json::parse(run({"show", "--json", directory}).out)["stargate_prop_factor"],
            1.2);
}

TEST_F(CliTest, GetPrintsTheValuesAloneInTheOrderNamed) {
  const std::string directory = gameDirectory("get");
  writeConfig(directory, oddConfig());
  // The names are deliberately not in screen order. The first two still have their defaults, as
  // oddConfig changes space_torp_cost for Colonies and cmrd_race for Birdmen.
  const CliRun got = run(
      {"get", directory, "space_torp_cost.birdmen", "cmrd_race.federation", "stargates_enabled"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "5\nnever\n7\n");
  // An odd value is still printed raw and the status stays 0; the remark goes to the error stream,
  // so a script that reads the output gets the bare 7.
  EXPECT_THAT(got.err, HasSubstr("stargates_enabled: not a flag"));

  // One good name and two bad ones. The good one must not be printed, and both bad ones must be
  // reported, each with its own reason.
  const CliRun unknown = run({"get", directory, "fighter_range", "fighter_skill", "warp_speed"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.out, IsEmpty());
  EXPECT_THAT(unknown.err, HasSubstr("fighter_skill is set per race"));
  EXPECT_THAT(unknown.err, HasSubstr("no setting is named 'warp_speed'"));
}

TEST_F(CliTest, SetStoresValuesAtTheirLimits) {
  const std::string directory = gameDirectory("set");
  // No file exists yet, so set starts from the defaults and the result must equal changedConfig,
  // which is built the same way. The last assignment has blanks around its equals sign, which set
  // accepts.
  const CliRun set =
      run({"set", directory, "stargates_enabled=no", "stargate_cost_mc=9999",
           "stargate_base_range=1", "stargate_prop_factor=1.2300000000000002",
           "fighter_skill.colonies=50", "cmrd_race.lizards=never", "hfid_race.federation=yes",
           "space_torp_cost.robots=200", "missile_damage = 0"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_THAT(set.out + set.err, IsEmpty());
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig()));
}

TEST_F(CliTest, SetRefusesABadAssignmentAndWritesNothing) {
  struct Case {
    std::string assignment;
    std::string message;
  };
  // Messages are matched as substrings, so some stop at the opening bracket of a longer text. The
  // cases that name stargate_armor clash with the good assignment the loop puts before them. In an
  // echoed argument, control characters and invalid UTF-8 come out as \x escapes: \xc2\x9b is
  // valid UTF-8 but encodes a control character, so it is escaped, while \xc3\xa9 is a letter and
  // stays.
  const std::vector<Case> cases{
      {"fighter_skill.federation=201",
       "fighter_skill.federation = 201: outside its limits 50..200"},
      {"stargate_base_range=0", "stargate_base_range = 0: outside its limits 1..4000"},
      {"nova_delay=99999999999999999999",
       "nova_delay = 99999999999999999999: outside its limits 1..50"},
      {"fighter_range=12a", "fighter_range = 12a: not a whole number; its limits are 0..500"},
      {"fighter_range=", "fighter_range = : not a whole number; its limits are 0..500"},
      {"stargates_enabled=1", "stargates_enabled = 1: takes no or yes"},
      {"cmrd_race.lizards=maybe", "cmrd_race.lizards = maybe: takes no, yes or never"},
      {"stargate_prop_factor=3.01", "stargate_prop_factor = 3.01: outside its limits 1..3"},
      {"stargate_prop_factor=nan", "stargate_prop_factor = nan: not a number; its limits are 1..3"},
      {"stargate_prop_factor=-inf",
       "stargate_prop_factor = -inf: not a number; its limits are 1..3"},
      {"stargate_prop_factor=fast",
       "stargate_prop_factor = fast: not a number; its limits are 1..3"},
      {"warp_speed=9",
       "no setting is named 'warp_speed' ('varnidex-cli describe' lists every name)"},
      {"fighter_skill.vulcans=100",
       "no setting is named 'fighter_skill.vulcans' ('varnidex-cli describe' lists every name)"},
      {"space_torp_cost=5",
       "space_torp_cost is set per race: name one, as in space_torp_cost.federation"},
      {"fighter_range", "expected NAME=VALUE, not 'fighter_range'"},
      {"stargate_armor=300",
       "stargate_armor is named twice: 'stargate_armor=200' and 'stargate_armor=300'"},
      {"stargate_armor = 200",  // even with the same value
       "stargate_armor is named twice: 'stargate_armor=200' and 'stargate_armor = 200'"},
      {"nova_chance=\x1b]0;PWNED\x07",
       "nova_chance = \\x1b]0;PWNED\\x07: not a whole number; its limits are 0..100"},
#ifndef _WIN32  // a Windows command line is UTF-16: it holds no invalid UTF-8
      {"warp\x1b[2J\x9b\xc2\x9b=1", "no setting is named 'warp\\x1b[2J\\x9b\\xc2\\x9b' ("},
#endif
      {"vitesse_\xc3\xa9=1", "no setting is named 'vitesse_\xc3\xa9' ("},  // letters stay letters
      {"\xef\xbb\xbfnova_chance=1",
       "no setting is named '\xef\xbb\xbfnova_chance'; did you mean nova_chance?"},
  };
  // Two starting points, because "nothing was written" means two things: a file that exists keeps
  // its bytes, and where there was none, none appears.
  const std::string existing = gameDirectory("existing");
  const std::string fresh = gameDirectory("fresh");
  writeConfig(existing, changedConfig());
  for (const Case& c : cases) {
    for (const std::string& directory : {existing, fresh}) {
      // The good assignment comes first, so a program that stored values while still reading its
      // arguments would change the file and be caught below.
      const CliRun set = run({"set", directory, "stargate_armor=200", c.assignment});
      EXPECT_EQ(set.status, 2) << c.assignment;
      EXPECT_THAT(set.err, HasSubstr("varnidex-cli: " + c.message));
      EXPECT_THAT(set.err, HasSubstr("nothing was written"));
      // No raw escape byte may reach the error stream, where a terminal would act on it.
      EXPECT_EQ(set.err.find('\x1b'), std::string::npos) << c.assignment;
    }
    EXPECT_EQ(readBytes(settingsFile(existing)), imageOf(changedConfig()));
    EXPECT_FALSE(fs::exists(settingsFile(fresh)));
  }
}

TEST_F(CliTest, SetReportsEveryRefusal) {
  // Two bad values in one command: set must go on after the first refusal and report the second as
  // well.
  const CliRun set = run({"set", gameDirectory("many"), "nova_delay=0", "fighter_range=x"});
  EXPECT_EQ(set.status, 2);
  EXPECT_THAT(set.err, HasSubstr("nova_delay = 0"));
  EXPECT_THAT(set.err, HasSubstr("fighter_range = x"));
}

TEST_F(CliTest, FailedSaveIsStatusOneAndLeavesTheFile) {
  const std::string directory = gameDirectory("protected");
  writeConfig(directory, changedConfig());
  // Takes the write permission from the file alone; its directory is left as it was. The save has
  // to fail and report this path, with the old bytes still in place.
  fs::permissions(settingsFile(directory),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"set", directory, "fighter_range=300"},
        std::vector<std::string>{"import", directory, "-"},
        std::vector<std::string>{"init", "--force", directory}}) {
    // The same input goes to all three commands, but import is the one told to read it, by its
    // "-". The arguments and the text are valid, so the status is 1 for a failed save and not 2
    // for a refusal.
    const CliRun failed = run(arguments, "fighter_range = 300\n");
    EXPECT_EQ(failed.status, 1) << arguments[0];
    EXPECT_THAT(failed.err, HasSubstr("not saved: " + settingsFile(directory) + ": "));
    EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig()));
  }
  // A game directory that does not exist also counts as a failed save, status 1.
  EXPECT_EQ(run({"set", directory + "/missing", "fighter_range=300"}).status, 1);
}

TEST_F(CliTest, ShowThenImportReproducesTheFileByteForByte) {
  const std::string source = gameDirectory("source");
  writeConfig(source, changedConfig());
  const std::string text = run({"show", source}).out;
  const std::string textFile = (scratch / "settings.txt").string();
  support::writeText(textFile, text);

  for (const std::string& from : {std::string("-"), textFile}) {
    // The length of the name keeps the two targets apart: "-" gives target-1, and the longer path
    // of the text file gives a larger number.
    const std::string target = gameDirectory("target-" + std::to_string(from.size()));
    // The target starts with the defaults, so the changed values can come from nowhere but the
    // imported text.
    ASSERT_EQ(run({"init", target}).status, 0);
    const CliRun imported = run({"import", target, from}, text);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes(settingsFile(target)), imageOf(changedConfig()));
  }
}

TEST_F(CliTest, ImportOfOddValuesNeedsRawAndThenIsExact) {
  const std::string source = gameDirectory("odd");
  writeConfig(source, oddConfig());
  const std::string text = run({"show", source}).out;
  const std::string target = gameDirectory("target");
  // Starts from a record that differs from both the defaults and the odd one. The exact match at
  // the end then shows that the text of show carries every setting, not just the odd ones.
  writeConfig(target, changedConfig());

  const CliRun refused = run({"import", target, "-"}, text);
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("standard input:1: stargates_enabled = 7: takes no or yes "
                                     "(import --raw takes it as it is)"));
  EXPECT_EQ(readBytes(settingsFile(target)), imageOf(changedConfig()));

  const CliRun raw = run({"import", "--raw", target, "-"}, text);
  EXPECT_EQ(raw.status, 0) << raw.err;
  // This includes the NaN: show wrote its bits in hexadecimal, and --raw turned them back into the
  // same double.
  EXPECT_EQ(readBytes(settingsFile(target)), imageOf(oddConfig()));

  // --raw lifts the limits of the settings but not the size of the word: 32768 is one more than a
  // signed 16-bit word can hold.
  const CliRun tooBig = run({"import", "--raw", target, "-"}, "cmrd_cost = 32768\n");
  EXPECT_EQ(tooBig.status, 2);
  EXPECT_THAT(tooBig.err, HasSubstr("does not fit a 16-bit word"));
}

TEST_F(CliTest, ImportSetsOnlyWhatItNames) {
  const std::string directory = gameDirectory("partial");
  // The text names two settings; the rest must stay as changedConfig has them and not fall back to
  // the defaults.
  Config expected = changedConfig();
  expected.set_stargate_armor(250);
  expected.set_cmrd_race(Lizards, 0);
  // A file saved by an editor that starts it with a UTF-8 byte order mark reads the same.
  for (const std::string start : {"", "\xEF\xBB\xBF"}) {
    // Written anew on each pass, or the second could succeed on what the first had stored.
    writeConfig(directory, changedConfig());
    const CliRun imported =
        run({"import", directory, "-"}, start +
                                            "# a host's stargate tuning\n\n"
                                            "  stargate_armor =  250   # was 100\r\n"
                                            "cmrd_race.lizards=no\n");
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(expected));
  }
  // Here the mark stands directly before a name. If it were left on, the name would be unknown, as
  // it is when a mark appears on a later line.
  writeConfig(directory, changedConfig());
  EXPECT_EQ(run({"import", directory, "-"}, "\xEF\xBB\xBFstargate_armor = 250\n").status, 0);
  EXPECT_EQ(run({"get", directory, "stargate_armor"}).out, "250\n");
}

// The bytes of UTF-16 text, its byte order mark first.
std::string utf16(std::u16string_view text, bool bigEndian) {
  // The text is kept as a std::string with its length, since an ASCII letter in UTF-16 brings a
  // zero byte that would end a C string.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Works on 16-bit units, not characters. U+00F6 becomes F6 00 in little-endian order and 00 F6
  // in big-endian; a character above U+FFFF is two units, each swapped by itself.
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Text as Windows programs save it: Notepad's "Unicode" and the > of Windows
// PowerShell 5.1 write UTF-16 with a byte order mark; DOS ended a file with Ctrl-Z.
TEST_F(CliTest, ImportReadsUtf16TextAndAClosingCtrlZ) {
  const std::string directory = gameDirectory("windows-text");
  // The comment line has letters outside ASCII and one character, U+1D11E, that takes a surrogate
  // pair, so the decoder must get through both before it reaches the settings.
  const std::u16string lines =
      u"# Gr\u00f6\u00dfe \U0001D11E\r\nstargate_armor = 250\r\ncmrd_race.lizards = no\r\n";
  Config expected = changedConfig();
  expected.set_stargate_armor(250);
  expected.set_cmrd_race(Lizards, 0);
  const struct {
    const char* what;
    std::string bytes;
  } accepted[] = {
      {"UTF-16LE", utf16(lines, false)},
      {"UTF-16BE", utf16(lines, true)},
      {"UTF-16LE and Ctrl-Z", utf16(lines + u"\x1A", false)},
      {"UTF-8 and Ctrl-Z", "stargate_armor = 250\r\ncmrd_race.lizards = no\r\n\x1A"},
  };
  const std::string textFile = (scratch / "settings.txt").string();
  for (const auto& c : accepted) {
    // Restores the starting record, so that each encoding has to make the change itself.
    writeConfig(directory, changedConfig());
    support::writeText(textFile, c.bytes);
    const CliRun imported = run({"import", directory, textFile});
    EXPECT_EQ(imported.status, 0) << c.what << ": " << imported.err;
    EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(expected)) << c.what;
  }
  // The same decoding must work on standard input, not just on a named file; get then reads the
  // value back from the saved file.
  EXPECT_EQ(run({"import", directory, "-"}, utf16(u"nova_chance = 7\n", true)).status, 0);
  EXPECT_EQ(run({"get", directory, "nova_chance"}).out, "7\n");

  // Decoding must keep the line numbers right and turn the name into UTF-8 for the message. A
  // Ctrl-Z is accepted as the last character of the text; with more lines after it, it is an
  // ordinary bad line, shown escaped.
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } refused[] = {
      {"a name in UTF-16", utf16(u"nova_chance = 5\nGr\u00f6\u00dfe = 1\n", false),
       "standard input:2: no setting is named 'Gr\u00f6\u00dfe' ('varnidex-cli describe' lists "
       "every name)"},
      {"a Ctrl-Z before the end", "nova_chance = 5\n\x1A\nstargate_armor = 250\n",
       "standard input:2: expected NAME = VALUE, not '\\x1a'"},
  };
  for (const auto& c : refused) {
    writeConfig(directory, changedConfig());
    const CliRun run2 = run({"import", directory, "-"}, c.bytes);
    EXPECT_EQ(run2.status, 2) << c.what;
    // The added newline ties the match to the end of the message, so nothing may follow it on the
    // line.
    EXPECT_THAT(run2.err, HasSubstr("varnidex-cli: " + c.message + "\n")) << c.what;
    EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig())) << c.what;
  }
}

#ifdef _WIN32
// Reading the device nul gives nothing: an import of nothing would still save.
TEST_F(CliTest, ImportFromADeviceOrADirectoryIsRefused) {
  const std::string directory = gameDirectory("device");
  const CliRun imported = run({"import", directory, "nul"});
  EXPECT_EQ(imported.status, 2);
  EXPECT_THAT(imported.err, HasSubstr("cannot read nul: not a regular file"));
  // Checked after each refusal, since the directory starts without a settings file and an import
  // that went through would create one.
  EXPECT_FALSE(std::filesystem::exists(settingsFile(directory)));
  const CliRun fromDirectory = run({"import", directory, directory});
  EXPECT_EQ(fromDirectory.status, 2);
  EXPECT_THAT(fromDirectory.err, HasSubstr("cannot read " + directory + ": not a regular file"));
  EXPECT_FALSE(std::filesystem::exists(settingsFile(directory)));
}
#endif

TEST_F(CliTest, ImportRefusesAllForOneBadLine) {
  const std::string directory = gameDirectory("bad-line");
  writeConfig(directory, changedConfig());
  const std::string textFile = (scratch / "bad.txt").string();
  support::writeText(textFile, "stargate_armor = 250\nstargate armor 300\nnova_chance = 101\n");
  const CliRun imported = run({"import", directory, textFile});
  EXPECT_EQ(imported.status, 2);
  EXPECT_THAT(imported.err,
              HasSubstr(textFile + ":2: expected NAME = VALUE, not 'stargate armor 300'"));
  EXPECT_THAT(imported.err,
              HasSubstr(textFile + ":3: nova_chance = 101: outside its limits 0..100"));
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig()));

  struct Case {
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases{
      {"nova_chance = 5\nstargate_armor = 250\nnova_chance = 5\n",
       "standard input:3: nova_chance is named twice: line 1 and line 3"},
      {"nova_chance = \x1b]0;PWNED\x07\n",
       "standard input:1: nova_chance = \\x1b]0;PWNED\\x07: not a whole number; its limits are "
       "0..100"},
      {"\x1b[31mnova_chance\x7f 5\n",
       "standard input:1: expected NAME = VALUE, not '\\x1b[31mnova_chance\\x7f 5'"},
      {"nova_chance = 5\n\xEF\xBB\xBFstargate_armor = 250\n",  // a mark inside the file
       "standard input:2: no setting is named '\xEF\xBB\xBFstargate_armor'; did you mean "
       "stargate_armor?"},
  };
  for (const Case& c : cases) {
    const CliRun refused = run({"import", directory, "-"}, c.input);
    EXPECT_EQ(refused.status, 2) << c.input;
    EXPECT_THAT(refused.err, HasSubstr("varnidex-cli: " + c.message));
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << c.input;
    EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig()));
  }

  // A text file that cannot be read is status 2, since the command stops before it tries to save;
  // a failed save is status 1.
  const CliRun missing = run({"import", directory, textFile + ".gone"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("cannot read"));
}

TEST_F(CliTest, CheckIsQuietOnACleanFile) {
  const std::string directory = gameDirectory("clean");
  // The record has values at the very edge of their limits, such as 50 for fighter_skill and 1 for
  // stargate_base_range, so this also shows that the limits themselves are allowed.
  writeConfig(directory, changedConfig());
  const CliRun checked = run({"check", directory});
  EXPECT_EQ(checked.status, 0);
  EXPECT_THAT(checked.out + checked.err, IsEmpty());
}

TEST_F(CliTest, CheckListsAFileThatIsMissingOrOfTheWrongLength) {
  const std::string directory = gameDirectory("length");
  const std::string file = settingsFile(directory);
  EXPECT_EQ(run({"check", directory}).out, file + ": missing\n");

  Bytes bytes = imageOf(Config{});
  // Adds bytes of 0xFF after a complete default image. check reports the length and no bad value,
  // so the surplus is not read as settings.
  bytes.resize(200, 0xFF);
  writeBytes(file, bytes);
  EXPECT_EQ(run({"check", directory}).out, file + ": 200 bytes, not 174\n");

  // Short: the rest stays at the defaults; the last word read is half from the file.
  bytes.assign(3, 0xFF);
  writeBytes(file, bytes);
  const CliRun checked = run({"check", directory});
  EXPECT_EQ(checked.status, 1);
  // The first two bytes, FF FF, make the first word -1, which is no flag. The third byte falls in
  // the second word, whose value is still valid and so is not listed.
  EXPECT_EQ(checked.out, file +
                             ": 3 bytes, not 174\n"
                             "stargates_enabled = -1  # not a flag: 0 no, 1 yes\n");
  // The low byte, 0xFF, comes from the file and the high byte, 0, from the default: 0x00FF is 255.
  EXPECT_EQ(run({"get", directory, "stargate_cost_tritanium"}).out, "255\n");

#ifndef _WIN32  // Wine makes no symbolic links
  // The short file has to go first, as create_symlink fails where something already has that name.
  // The link's target is relative, so it is looked up in the game directory, where no such file
  // exists.
  fs::remove(file);
  fs::create_symlink("nowhere.hst", file);
  EXPECT_EQ(run({"check", directory}).out,
            file + ": a symbolic link to nothing (nowhere.hst does not exist)\n");
#endif
}

// As diff(1) and cmp(1): 0 the same, 1 different, 2 could not compare.
TEST_F(CliTest, DiffSaysSameDifferentOrTrouble) {
  // This directory gets no settings file, and diff reads it as the defaults. That is why the
  // comparison with --defaults further down must give the same output.
  const std::string before = gameDirectory("before");
  const std::string after = gameDirectory("after");
  Config changed;
  changed.set_hfid_race(Rebels, 2);
  changed.set_fighter_range(200);
  writeConfig(after, changed);
  const CliRun differ = run({"diff", before, after});
  EXPECT_EQ(differ.status, 1);
  // The lines follow the screen order, not the order of the setters above: hfid_race was changed
  // first but is listed second.
  EXPECT_EQ(differ.out, "fighter_range = 150 -> 200\nhfid_race.rebels = no -> never\n");
  EXPECT_EQ(run({"diff", "--defaults", after}).out, differ.out);
  EXPECT_EQ(run({"diff", "--defaults", after}).status, 1);

  const CliRun same = run({"diff", before, before});
  EXPECT_EQ(same.status, 0);
  EXPECT_THAT(same.out, IsEmpty());
  EXPECT_EQ(run({"diff", "--defaults", before}).status, 0);

  const std::string unreadable = gameDirectory("unreadable");
  // The name exists but cannot be read as a file, which must not be taken for a missing file and
  // so for the defaults.
  fs::create_directory(settingsFile(unreadable));  // a directory of the file's name
  // A game directory that is missing is trouble, unlike a missing file within one. Wrong usage
  // also gives 2, so a script that tests for 1 cannot mistake a mistyped command for a difference.
  for (const std::vector<std::string>& trouble :
       {std::vector<std::string>{"diff", before, before + "/missing"},
        {"diff", before + "/missing", before},
        {"diff", before, unreadable},
        {"diff", "--defaults", unreadable},
        {"diff", before},
        {"diff", "--defaults", before, after},
        {"diff", "-x", before}}) {
    const CliRun troubled = run(trouble);
    EXPECT_EQ(troubled.status, 2) << trouble.back() << troubled.err;
    EXPECT_THAT(troubled.out, IsEmpty());
    EXPECT_THAT(troubled.err, HasSubstr("varnidex-cli: "));
  }
}

TEST_F(CliTest, InitWritesTheDefaultsButKeepsAnExistingFile) {
  const std::string directory = gameDirectory("init");
  EXPECT_EQ(run({"init", directory}).status, 0);
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(Config{}));

  // Replaces the defaults with other values, so the test can tell a file that was kept from one
  // that init wrote again.
  writeConfig(directory, changedConfig());
  const CliRun refused = run({"init", directory});
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, HasSubstr("exists; init --force"));
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(changedConfig()));

  // The option comes after the directory here and before it in
  // FailedSaveIsStatusOneAndLeavesTheFile; both orders must work.
  EXPECT_EQ(run({"init", directory, "--force"}).status, 0);
  EXPECT_EQ(readBytes(settingsFile(directory)), imageOf(Config{}));

#ifndef _WIN32  // Wine makes no symbolic links
  const std::string linked = gameDirectory("dangling");
  // A link to nothing counts as an existing file for init, although a plain exists test follows
  // the link and says no. Without --force, init must neither replace the link nor write through
  // it.
  fs::create_symlink("nowhere.hst", settingsFile(linked));
  const CliRun dangling = run({"init", linked});
  EXPECT_EQ(dangling.status, 2);
  EXPECT_THAT(dangling.err, HasSubstr(settingsFile(linked) +
                                      " is a symbolic link to nothing (nowhere.hst does not "
                                      "exist); init --force"));
  // is_symlink looks at the link itself, so this shows it is still there; the next line shows that
  // its target was not created.
  EXPECT_TRUE(fs::is_symlink(settingsFile(linked)));
  EXPECT_FALSE(fs::exists(fs::path(linked) / "nowhere.hst"));
#endif
}

TEST_F(CliTest, HelpAndWrongUsage) {
  for (const std::string command : {"show", "get", "set", "import", "check", "diff", "init"}) {
    const CliRun help = run({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_THAT(help.out, HasSubstr("Usage: varnidex-cli " + command));
  }
  const CliRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("import [--raw] DIR FILE"));

  const std::string directory = gameDirectory("usage");
  // The first entry is a command line with no arguments at all. The others cover an unknown
  // command, unknown options, an option that belongs to another command, and too many or too few
  // operands.
  const std::vector<std::vector<std::string>> wrong{{},
                                                    {"frobnicate"},
                                                    {"frob\x1b]0;PWNED\x07"},
                                                    {"show", "--\x1b[2J"},
                                                    {"show", "--force"},
                                                    {"show", directory, directory},
                                                    {"get", directory},
                                                    {"set", directory},
                                                    {"diff", directory},
                                                    {"init"}};
  for (const std::vector<std::string>& arguments : wrong) {
    const CliRun usage = run(arguments);
    EXPECT_EQ(usage.status, 2);
    EXPECT_THAT(usage.out, IsEmpty());
    EXPECT_THAT(usage.err, HasSubstr("varnidex-cli: "));
    EXPECT_EQ(usage.err.find('\x1b'), std::string::npos);
  }
  EXPECT_THAT(run({"frob\x1b]0;PWNED\x07"}).err,
              HasSubstr("no command named 'frob\\x1b]0;PWNED\\x07'"));
  // Several of the wrong commands name this directory, set among them; none may have left a file
  // in it.
  EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
}  // namespace varnidex::test
