// The key translation over raw bytes as terminals send them.
#include "terminal/key_parser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace varnidex {
namespace {

// Keys as the editor reads them: a character code, or 0 and a scan code;
// kAfterEsc before a key that came right behind an Esc.
using Bytes = std::vector<int>;
constexpr int kUnknown = kUnknownScanCode;
constexpr int kAfterEsc = -1;

using TimePoint = KeyParser::TimePoint;
// A moment of a test, in milliseconds from its start.
TimePoint at(int ms) {
  return TimePoint{} + std::chrono::milliseconds(ms);
}

// The keys complete as of now.
Bytes take(KeyParser& parser, TimePoint now = at(0)) {
  Bytes bytes;
  while (const auto key = parser.next(now)) {
    if (key->escPrefixed) bytes.push_back(kAfterEsc);
    if (key->extended) bytes.push_back(0);
    bytes.push_back(key->extended ? key->scanCode : key->character);
  }
  return bytes;
}

// The keys of input fed in one piece, before any wait has run out.
Bytes keysOf(const std::string& input) {
  KeyParser parser;
  parser.feed(input, at(0));
  return take(parser);
}

struct KeyCase {
  std::string input;
  Bytes keys;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  for (const char ch : c.input) {
    const auto b = static_cast<unsigned char>(ch);
    if (b > 32 && b < 127)
      *out << ch;
    else
      *out << "\\x" << std::hex << int{b} << std::dec;
  }
}

class CompleteKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CompleteKeyTest, IsTranslatedAtOnce) {
  KeyParser parser;
  parser.feed(GetParam().input, at(0));
  EXPECT_EQ(take(parser), GetParam().keys);
  EXPECT_FALSE(parser.pending());
}

TEST_P(CompleteKeyTest, IsTranslatedTheSameWhenItsBytesComeOneByOne) {
  KeyParser parser;
  Bytes keys;
  for (const char ch : GetParam().input) {
    parser.feed(std::string(1, ch), at(0));
    const Bytes more = take(parser);
    keys.insert(keys.end(), more.begin(), more.end());
  }
  EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(Arrows, CompleteKeyTest,
                         ::testing::Values(
                             // Normal cursor mode, application mode (keypad transmit), rxvt; Shift
                             // keeps the arrow, Ctrl or Alt make it a key nothing acts on.
                             KeyCase{"\x1b[A", {0, 72}}, KeyCase{"\x1b[B", {0, 80}},
                             KeyCase{"\x1b[C", {0, 77}}, KeyCase{"\x1b[D", {0, 75}},
                             KeyCase{"\x1bOA", {0, 72}}, KeyCase{"\x1bOB", {0, 80}},
                             KeyCase{"\x1bOC", {0, 77}}, KeyCase{"\x1bOD", {0, 75}},
                             KeyCase{"\x1b[1;5A", {0, 255}}, KeyCase{"\x1b[1;2B", {0, 80}},
                             KeyCase{"\x1b[1;3D", {0, 255}}, KeyCase{"\x1bO5A", {0, 255}},
                             KeyCase{"\x1b[a", {0, 72}}, KeyCase{"\x1bOb", {0, 255}}));

INSTANTIATE_TEST_SUITE_P(EditingKeys, CompleteKeyTest,
                         ::testing::Values(KeyCase{"\x1b[5~", {0, 73}}, KeyCase{"\x1b[6~", {0, 81}},
                                           KeyCase{"\x1b[5;5~", {0, 255}},
                                           KeyCase{"\x1b[5^", {0, 255}},
                                           KeyCase{"\x1b[6$", {0, 81}},
                                           KeyCase{"\x1b[6@", {0, 255}}, KeyCase{"\x1b[H", {0, 71}},
                                           KeyCase{"\x1bOH", {0, 71}}, KeyCase{"\x1b[1~", {0, 71}},
                                           KeyCase{"\x1b[7~", {0, 71}}, KeyCase{"\x1b[F", {0, 79}},
                                           KeyCase{"\x1b[4~", {0, 79}}, KeyCase{"\x1b[8~", {0, 79}},
                                           KeyCase{"\x1b[2~", {0, 82}},
                                           KeyCase{"\x1b[3~", {0, 83}}));

INSTANTIATE_TEST_SUITE_P(FunctionKeys, CompleteKeyTest,
                         ::testing::Values(
                             // F10 as xterm and the Linux console send it; with Shift or Ctrl
                             // (xterm, rxvt) it is another key, which must not save.
                             KeyCase{"\x1b[21~", {0, 68}}, KeyCase{"\x1b[21;2~", {0, 255}},
                             KeyCase{"\x1b[21^", {0, 255}}, KeyCase{"\x1b[21$", {0, 255}},
                             KeyCase{"\x1bOP", {0, 59}}, KeyCase{"\x1bOS", {0, 62}},
                             KeyCase{"\x1b[1;2P", {0, 255}}, KeyCase{"\x1b[11~", {0, 59}},
                             KeyCase{"\x1b[15~", {0, 63}}, KeyCase{"\x1b[17~", {0, 64}},
                             KeyCase{"\x1b[20~", {0, 67}}, KeyCase{"\x1b[23~", {0, 133}},
                             KeyCase{"\x1b[24~", {0, 134}}, KeyCase{"\x1b[[A", {0, 59}},
                             KeyCase{"\x1b[[E", {0, 63}}));

INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, CompleteKeyTest,
    ::testing::Values(KeyCase{"a", {'a'}}, KeyCase{" ", {' '}}, KeyCase{"~", {'~'}},
                      KeyCase{"+-09", {'+', '-', '0', '9'}}, KeyCase{"\r", {13}},
                      KeyCase{"\n", {13}}, KeyCase{"\x7f", {8}}, KeyCase{"\b", {8}},
                      KeyCase{"\t", {9}}, KeyCase{"\f", {12}},
                      // The numeric keypad in application mode gives its characters.
                      KeyCase{"\x1bOk", {'+'}}, KeyCase{"\x1bOm", {'-'}}, KeyCase{"\x1bOp", {'0'}},
                      KeyCase{"\x1bOy", {'9'}}, KeyCase{"\x1bOM", {13}}));

INSTANTIATE_TEST_SUITE_P(
    UnknownKeys, CompleteKeyTest,
    ::testing::Values(
        // Control bytes, Alt+key, non-ASCII characters (one key each), invalid UTF-8.
        KeyCase{std::string("\0", 1), {0, kUnknown}}, KeyCase{"\x01", {0, kUnknown}},
        KeyCase{"\x1f", {0, kUnknown}}, KeyCase{"\xc3\xa9", {0, kUnknown}},
        KeyCase{"\xe2\x82\xac", {0, kUnknown}}, KeyCase{"\xf0\x9f\x98\x80", {0, kUnknown}},
        KeyCase{"\xff", {0, kUnknown}}, KeyCase{"\x80", {0, kUnknown}},
        KeyCase{"\xc3z", {0, kUnknown, 'z'}},
        // Reports and sequences that are no key of ours.
        KeyCase{"\x1b[I", {0, kUnknown}}, KeyCase{"\x1b[O", {0, kUnknown}},
        KeyCase{"\x1b[200~", {0, kUnknown}}, KeyCase{"\x1b[201~", {0, kUnknown}},
        KeyCase{"\x1b[<0;10;20M", {0, kUnknown}}, KeyCase{"\x1b[M !!", {0, kUnknown}},
        KeyCase{"\x1b[?1;2c", {0, kUnknown}}, KeyCase{"\x1b[2A", {0, kUnknown}},
        KeyCase{"\x1b[99~", {0, kUnknown}}, KeyCase{"\x1b[Z", {0, kUnknown}},
        KeyCase{"\x1b[27;5;13~", {0, kUnknown}}, KeyCase{"\x1bOZ", {0, kUnknown}},
        KeyCase{"\x1b[1 q", {0, kUnknown}}));

// Alt+key, or Esc and a key typed within the Esc wait: the key, marked. Esc
// before a whole sequence marks that sequence's key; more Escs add nothing.
INSTANTIATE_TEST_SUITE_P(KeysAfterEsc, CompleteKeyTest,
                         ::testing::Values(KeyCase{"\x1bx", {kAfterEsc, 'x'}},
                                           KeyCase{"\x1b"
                                                   "3",
                                                   {kAfterEsc, '3'}},
                                           KeyCase{"\x1b\r", {kAfterEsc, 13}},
                                           KeyCase{"\x1b\x7f", {kAfterEsc, 8}},
                                           KeyCase{"\x1b\x01", {kAfterEsc, 0, kUnknown}},
                                           KeyCase{"\x1b\xc3\xa9", {kAfterEsc, 0, kUnknown}},
                                           KeyCase{"\x1b\x1b[B", {kAfterEsc, 0, 80}},
                                           KeyCase{"\x1b\x1bOB", {kAfterEsc, 0, 80}},
                                           KeyCase{"\x1b\x1b\x1b[B", {kAfterEsc, 0, 80}},
                                           KeyCase{"\x1b\x1b[21~", {kAfterEsc, 0, 68}},
                                           KeyCase{"5\x1b\x1bOBx", {'5', kAfterEsc, 0, 80, 'x'}}));

// A terminal's reports in control strings (OSC, DCS, APC, PM, SOS) are read
// to their end, BEL or ST, and give no key at all; what follows them does.
INSTANTIATE_TEST_SUITE_P(ControlStrings, CompleteKeyTest,
                         ::testing::Values(KeyCase{"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
                                           KeyCase{"\x1bP1$r0m\x1b\\", {}},
                                           KeyCase{"\x1b]11;rgb:ffff/ffff/ffff\x07"
                                                   "5",
                                                   {'5'}},
                                           KeyCase{"\x1b_Gi=1;OK\x1b\\\r", {13}},
                                           KeyCase{"\x1b^pm\x1b\\", {}},
                                           KeyCase{"\x1bXsos\x1b\\x", {'x'}},
                                           // Another sequence ends a string cut short, and counts.
                                           KeyCase{"\x1b]11;rgb:00\x1b[B", {0, 80}}));

TEST(KeyParser, KeysOfAStreamComeOutInOrder) {
  EXPECT_EQ(keysOf("\x1b[Aab\x1bOB\r\x1b[21~x"), (Bytes{0, 72, 'a', 'b', 0, 80, 13, 0, 68, 'x'}));
  // A byte that cannot be part of a sequence ends it and counts on its own.
  EXPECT_EQ(keysOf("\x1b[1\r"), (Bytes{0, kUnknown, 13}));
}

// The wait a lone Esc needs, the other cases of cut-short input.
struct WaitCase {
  const char* before;  // fed, then the wait runs out
  Bytes keysBefore;    // delivered before the wait ran out
  Bytes keysAfter;     // delivered when it did
};

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, ResolvesWhenTheWaitRunsOut) {
  KeyParser parser;
  parser.feed(GetParam().before, at(0));
  EXPECT_EQ(take(parser, at(99)), GetParam().keysBefore);
  EXPECT_TRUE(parser.pending());
  EXPECT_EQ(take(parser, at(100)), GetParam().keysAfter);
  EXPECT_FALSE(parser.pending());
  EXPECT_EQ(parser.deadline(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    KeyParser, WaitTest,
    ::testing::Values(
        WaitCase{"\x1b", {}, {27}}, WaitCase{"a\x1b", {'a'}, {27}},
        WaitCase{"\x1b\x1b", {}, {27}},  // Esc pressed twice still leaves, once
        // Never a bare Esc for the start of a sequence.
        WaitCase{"\x1b[", {}, {0, kUnknown}}, WaitCase{"\x1bO", {}, {0, kUnknown}},
        WaitCase{"\x1b[1;5", {}, {0, kUnknown}}, WaitCase{"\x1b[[", {}, {0, kUnknown}},
        WaitCase{"\x1b\xc3", {}, {kAfterEsc, 0, kUnknown}}, WaitCase{"\xe2\x82", {}, {0, kUnknown}},
        // A control string cut short is dropped, its Esc of ST too; the
        // bytes that begin one are Alt with that key when nothing follows.
        WaitCase{"\x1b]11;rgb:0000/00", {}, {}}, WaitCase{"\x1bP1$r0m\x1b", {}, {}},
        WaitCase{"\x1bP", {}, {kAfterEsc, 'P'}}, WaitCase{"\x1b]", {}, {kAfterEsc, ']'}}));

TEST(KeyParser, ALoneEscWaitsOneHundredMillisecondsByDefault) {
  KeyParser parser;
  parser.feed("\x1b", at(1000));
  EXPECT_EQ(parser.deadline(), at(1100));
  EXPECT_EQ(take(parser, at(1099)), Bytes{});
  EXPECT_EQ(take(parser, at(1100)), Bytes{27});
  EXPECT_EQ(escWaitFrom(nullptr), std::chrono::milliseconds(100));
}

// The wait is the one the parser was given, counted from the last byte.
TEST(KeyParser, TheWaitStartsAgainWithEachByte) {
  KeyParser parser(std::chrono::milliseconds(30));
  parser.feed("\x1b[", at(0));
  parser.feed("1;", at(20));
  EXPECT_EQ(parser.deadline(), at(50));
  EXPECT_EQ(take(parser, at(49)), Bytes{});
  EXPECT_EQ(take(parser, at(50)), (Bytes{0, kUnknown}));

  KeyParser noWait(std::chrono::milliseconds(0));
  noWait.feed("\x1b", at(0));
  EXPECT_EQ(take(noWait, at(0)), Bytes{27});
}

TEST(EscWait, EscdelayIsReadAsNcursesReadsIt) {
  const struct {
    const char* text;
    long milliseconds;
  } cases[] = {
      {nullptr, 100},
      {"", 100},
      {"0", 0},
      {"25", 25},
      {"1500", 1500},
      {"010", 8},
      {"0x10", 16},
      {" 25", 25},
      {"-5", 100},
      {"25ms", 100},
      {"25 ", 100},
      {"abc", 100},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"2147483648", 100},
      {"99999999999999999999", 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escWaitFrom(c.text).count(), c.milliseconds) << (c.text ? c.text : "(unset)");
  }
}

TEST(KeyParser, EscFollowedQuicklyByBytesIsNoEsc) {
  KeyParser parser;
  parser.feed("\x1b", at(0));
  EXPECT_EQ(take(parser), Bytes{});
  parser.feed("[A", at(50));
  EXPECT_EQ(take(parser, at(50)), (Bytes{0, 72}));
  parser.feed("\x1b", at(100));
  parser.feed("x", at(199));
  EXPECT_EQ(take(parser, at(199)), (Bytes{kAfterEsc, 'x'}));
  // After a lone Esc the next key is itself again.
  parser.feed("\x1b", at(300));
  EXPECT_EQ(take(parser, at(400)), Bytes{27});
  parser.feed("q", at(401));
  EXPECT_EQ(take(parser, at(401)), Bytes{'q'});
}

// What the keys are depends on when the bytes came, not on when keys are
// asked for: a byte after the wait finds the Esc resolved without it.
TEST(KeyParser, TheClockDecidesNotTheMomentOfAsking) {
  KeyParser parser;
  parser.feed("\x1b", at(0));
  parser.feed("x", at(100));
  parser.feed("\x1b", at(200));
  parser.feed("[", at(250));
  parser.feed("B", at(400));
  EXPECT_EQ(take(parser, at(400)), (Bytes{27, 'x', 0, kUnknown, 'B'}));
}

TEST(KeyParser, OverlongSequencesAreOneUnknownKeyWithoutTheirDigits) {
  std::string garbage = "\x1b[";
  for (int i = 0; i < 300; ++i) garbage += "1;";
  KeyParser parser;
  parser.feed(garbage, at(0));
  EXPECT_EQ(take(parser), (Bytes{0, kUnknown}));
  parser.feed("5Ax", at(10));
  EXPECT_EQ(take(parser, at(10)), Bytes{'x'});
  EXPECT_FALSE(parser.pending());
  // Once the wait is over, the rest of it is not coming: digits are digits.
  parser.feed(garbage, at(20));
  parser.feed("5", at(120));
  EXPECT_EQ(take(parser, at(120)), (Bytes{0, kUnknown, '5'}));
}

// A string without its end is dropped only up to a length no report reaches.
TEST(KeyParser, AControlStringEndsAtItsCap) {
  KeyParser parser;
  parser.feed("\x1b]" + std::string(4096, '1') + "x", at(0));
  EXPECT_EQ(take(parser), Bytes{'x'});
}

// Whatever arrives, the buffer stays bounded, every key is one the editor can
// be given, and no Esc is delivered before a wait has run out.
TEST(KeyParser, RandomBytesGiveOnlyValidKeysAndNoEscWithoutTheWait) {
  std::mt19937 random(12345);
  const std::string alphabet =
      "\x1b\x1b\x1b[[O;~0123456789ABCDPQRSHF^$@aM\r\x7f\xc3\xa9\xe2\x80\xff";
  for (int round = 0; round < 200; ++round) {
    KeyParser parser;
    Bytes keys;
    for (int chunk = 0; chunk < 50; ++chunk) {
      std::string bytes;
      const int length = static_cast<int>(random() % 8);
      for (int i = 0; i < length; ++i) {
        const auto pick = random() % (alphabet.size() + 32);
        bytes += pick < alphabet.size() ? alphabet[pick] : static_cast<char>(random() % 256);
      }
      parser.feed(bytes, at(chunk));
      const Bytes more = take(parser, at(chunk));
      for (std::size_t i = 0; i < more.size(); ++i) {
        if (more[i] == kAfterEsc) continue;
        if (more[i] == 0) {
          ++i;
          continue;
        }
        ASSERT_NE(more[i], 27) << "round " << round;
        ASSERT_TRUE((more[i] >= 32 && more[i] <= 126) || more[i] == 8 || more[i] == 9 ||
                    more[i] == 12 || more[i] == 13)
            << more[i];
      }
    }
    take(parser, at(1000));
    ASSERT_FALSE(parser.pending());
  }
}

TEST(KeyParser, TheTerminalsOwnSequencesAreKnownToo) {
  KeyParser parser;
  parser.addSequence("\x1b[Y", extendedKey(ScanCode::F10));
  parser.addSequence("\x1b|ab", extendedKey(ScanCode::Home));
  parser.addSequence("\b", extendedKey(ScanCode::Left));  // not taken: ^H is Backspace
  parser.feed("\x1b[Y\b", at(0));
  EXPECT_EQ(take(parser), (Bytes{0, 68, 8}));
  parser.feed("\x1b|a", at(0));
  EXPECT_EQ(take(parser), Bytes{});
  parser.feed("b", at(0));
  EXPECT_EQ(take(parser), (Bytes{0, 71}));
  // Cut short, it is what it would be without the terminal's sequence.
  parser.feed("\x1b|a", at(0));
  EXPECT_EQ(take(parser, at(100)), (Bytes{kAfterEsc, '|', 'a'}));
}

}  // namespace
}  // namespace varnidex
