#include "terminal/key_parser.hpp"

#include <array>
#include <span>

namespace varnidex {

namespace {

// No key sequence is longer; whatever grows beyond is garbage (or a report
// nobody asked for) and is dropped as one unknown key.
constexpr std::size_t kMaxSequence = 64;

// What the front of the buffer turned out to be.
struct Parsed {
  std::size_t length = 0;  // 0: incomplete, more bytes are needed
  std::optional<KeyBytes> key;
  bool overlong = false;  // the sequence goes on beyond kMaxSequence
};

using Sequences = std::span<const KeySequence>;

constexpr Parsed incomplete{};
constexpr Parsed unknown(std::size_t length) {
  return Parsed{length, kUnknownKey, false};
}
constexpr Parsed key(std::size_t length, KeyBytes k) {
  return Parsed{length, k, false};
}
constexpr Parsed key(std::size_t length, ScanCode code) {
  return key(length, extendedKey(code));
}
// What is cut short stays waiting, unless the wait is over.
constexpr Parsed cutShort(std::size_t length, bool final) {
  return final ? unknown(length) : incomplete;
}

constexpr std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
constexpr bool inRange(std::uint8_t b, int low, int high) {
  return b >= low && b <= high;
}
constexpr bool isParameter(std::uint8_t b) {
  return inRange(b, 0x30, 0x3F);
}
// rxvt ends shifted keys with '$', which is an intermediate byte elsewhere.
constexpr bool isIntermediate(std::uint8_t b) {
  return inRange(b, 0x20, 0x2F) && b != '$';
}
constexpr bool isFinal(std::uint8_t b) {
  return inRange(b, 0x40, 0x7E) || b == '$';
}

// The keys of "ESC [ n ~" by n (rxvt also ends them with '^', '$' or '@').
struct NumberedKey {
  int number;
  ScanCode code;
};
constexpr std::array kNumberedKeys{
    NumberedKey{1, ScanCode::Home}, NumberedKey{2, ScanCode::Ins},  NumberedKey{3, ScanCode::Del},
    NumberedKey{4, ScanCode::End},  NumberedKey{5, ScanCode::PgUp}, NumberedKey{6, ScanCode::PgDn},
    NumberedKey{7, ScanCode::Home}, NumberedKey{8, ScanCode::End},  NumberedKey{11, ScanCode::F1},
    NumberedKey{12, ScanCode::F2},  NumberedKey{13, ScanCode::F3},  NumberedKey{14, ScanCode::F4},
    NumberedKey{15, ScanCode::F5},  NumberedKey{17, ScanCode::F6},  NumberedKey{18, ScanCode::F7},
    NumberedKey{19, ScanCode::F8},  NumberedKey{20, ScanCode::F9},  NumberedKey{21, ScanCode::F10},
    NumberedKey{23, ScanCode::F11}, NumberedKey{24, ScanCode::F12},
};

// The keys named by the last letter of "ESC [ 1 ; m X" and "ESC O X"; rxvt
// sends the arrows with Shift or Ctrl in lower case.
struct LetterKey {
  char letter;
  ScanCode code;
};
constexpr std::array kLetterKeys{
    LetterKey{'A', ScanCode::Up},    LetterKey{'B', ScanCode::Down},
    LetterKey{'C', ScanCode::Right}, LetterKey{'D', ScanCode::Left},
    LetterKey{'a', ScanCode::Up},    LetterKey{'b', ScanCode::Down},
    LetterKey{'c', ScanCode::Right}, LetterKey{'d', ScanCode::Left},
    LetterKey{'H', ScanCode::Home},  LetterKey{'F', ScanCode::End},
    LetterKey{'P', ScanCode::F1},    LetterKey{'Q', ScanCode::F2},
    LetterKey{'R', ScanCode::F3},    LetterKey{'S', ScanCode::F4},
};

std::optional<ScanCode> tildeKey(int n) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == n) return entry.code;
  }
  return std::nullopt;
}

std::optional<ScanCode> letterKey(std::uint8_t letter) {
  for (const LetterKey& entry : kLetterKeys) {
    if (static_cast<std::uint8_t>(entry.letter) == letter) return entry.code;
  }
  return std::nullopt;
}

// The numeric keypad in application mode: "ESC O p" is 0 and so on.
std::optional<std::uint8_t> keypadCharacter(std::uint8_t letter) {
  constexpr std::string_view letters = "jklmnopqrstuvwxyMX";
  constexpr std::string_view characters = "*+,-./0123456789\r=";
  const std::size_t at = letters.find(static_cast<char>(letter));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(characters[at]);
}

// The first parameter of a control sequence, 0 where there is none, -1 where
// the parameters are not plain numbers (private forms such as mouse reports).
int firstParameter(std::string_view parameters) {
  int n = 0;
  for (const char c : parameters) {
    if (c == ';' || c == ':') break;
    if (c < '0' || c > '9' || n > 999) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The modifier of a key as xterm numbers it: 1 none, 2 Shift, 3 and up Alt or Ctrl.
int modifierParameter(std::string_view parameters) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return 1;
  const int m = firstParameter(parameters.substr(semicolon + 1));
  return m <= 0 ? 1 : m;
}

bool isFunctionKey(ScanCode code) {
  return (code >= ScanCode::F1 && code <= ScanCode::F10) || code == ScanCode::F11 ||
         code == ScanCode::F12;
}

// A key pressed with a modifier is another key, as on the PC keyboard: Shift
// leaves the cursor and page keys as they are, while a shifted function key
// and anything with Ctrl or Alt have codes of their own, which nothing acts
// on. So Shift+F10 or Ctrl+F10 never saves and quits.
KeyBytes withModifier(std::optional<ScanCode> code, int modifier) {
  if (!code) return kUnknownKey;
  if (modifier == 1 || (modifier == 2 && !isFunctionKey(*code))) return extendedKey(*code);
  return kUnknownKey;
}

KeyBytes csiKey(std::string_view parameters, std::uint8_t last) {
  const int n = firstParameter(parameters);
  if (n < 0) return kUnknownKey;
  int modifier = modifierParameter(parameters);
  std::optional<ScanCode> code;
  if (last == '~' || last == '^' || last == '$' || last == '@') {
    code = tildeKey(n);
    // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
    if (last == '$') modifier = 2;
    if (last == '^' || last == '@') modifier = 5;
  } else if (inRange(last, 'a', 'd')) {
    if (parameters.empty()) code = letterKey(last);  // rxvt's shifted arrows
    modifier = 2;
  } else if (n <= 1) {
    code = letterKey(last);
  }
  return withModifier(code, modifier);
}

Parsed parseOne(std::string_view bytes, bool final, Sequences registered);

Parsed parseUtf8(std::string_view bytes, bool final) {
  const std::uint8_t lead = byteAt(bytes, 0);
  const std::size_t length = inRange(lead, 0xC2, 0xDF)   ? 2
                             : inRange(lead, 0xE0, 0xEF) ? 3
                             : inRange(lead, 0xF0, 0xF4) ? 4
                                                         : 1;
  std::size_t i = 1;
  while (i < length && i < bytes.size() && inRange(byteAt(bytes, i), 0x80, 0xBF)) ++i;
  if (i == length || i < bytes.size()) return unknown(i);
  return cutShort(i, final);
}

// "ESC [ ...": a control sequence, the Linux console's "ESC [ [ A" or an
// X10 mouse report (three raw bytes after "ESC [ M").
Parsed parseCsi(std::string_view bytes, bool final) {
  if (bytes.size() == 2) return cutShort(2, final);
  if (bytes[2] == '[') {
    if (bytes.size() == 3) return cutShort(3, final);
    const std::uint8_t letter = byteAt(bytes, 3);
    if (inRange(letter, 'A', 'E')) {
      return key(4, static_cast<ScanCode>(static_cast<int>(ScanCode::F1) + (letter - 'A')));
    }
    return unknown(inRange(letter, 0x20, 0x7E) ? 4 : 3);
  }
  if (bytes[2] == 'M') return bytes.size() >= 6 ? unknown(6) : cutShort(bytes.size(), final);
  std::size_t i = 2;
  while (i < bytes.size() && isParameter(byteAt(bytes, i))) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && isIntermediate(byteAt(bytes, i))) ++i;
  if (i >= kMaxSequence) return Parsed{i, kUnknownKey, true};
  if (i == bytes.size()) return cutShort(i, final);
  const std::uint8_t last = byteAt(bytes, i);
  // A byte that cannot stand in a sequence ends it and counts on its own.
  if (!isFinal(last)) return unknown(i);
  if (parametersEnd != i) return unknown(i + 1);
  return key(i + 1, csiKey(bytes.substr(2, parametersEnd - 2), last));
}

// "ESC O X", also with a modifier before the letter ("ESC O 5 A").
Parsed parseSs3(std::string_view bytes, bool final) {
  std::size_t i = 2;
  while (i < bytes.size() && i < 8 && (inRange(byteAt(bytes, i), '0', '9') || bytes[i] == ';')) ++i;
  if (i == bytes.size()) return cutShort(i, final);
  const std::uint8_t last = byteAt(bytes, i);
  if (!inRange(last, 0x21, 0x7E)) return unknown(i);
  if (i == 2) {
    if (const auto character = keypadCharacter(last)) return key(3, characterKey(*character));
  }
  // A digit before the letter is the modifier; rxvt's lower-case arrows are Ctrl ones.
  int modifier = i > 2 ? firstParameter(bytes.substr(2, i - 2)) : 1;
  if (inRange(last, 'a', 'd')) modifier = 5;
  return Parsed{i + 1, withModifier(letterKey(last), modifier), false};
}

// The longest registered sequence at the front; incomplete where the bytes
// so far could still become a longer one.
std::optional<Parsed> parseRegistered(std::string_view bytes, bool final, Sequences registered) {
  std::optional<Parsed> best;
  bool couldGrow = false;
  for (const KeySequence& s : registered) {
    if (bytes.starts_with(s.bytes)) {
      if (!best || best->length < s.bytes.size()) best = key(s.bytes.size(), s.key);
    } else if (std::string_view(s.bytes).starts_with(bytes)) {
      couldGrow = true;
    }
  }
  if (best) return best;
  if (couldGrow && !final) return incomplete;
  return std::nullopt;
}

Parsed parseEscape(std::string_view bytes, bool final, Sequences registered) {
  if (bytes.size() == 1) return final ? key(1, characterKey(kEsc)) : incomplete;
  if (const auto parsed = parseRegistered(bytes, final, registered)) return *parsed;
  const std::uint8_t second = byteAt(bytes, 1);
  if (second == '[') return parseCsi(bytes, final);
  if (second == 'O') return parseSs3(bytes, final);
  Parsed rest;
  if (second == kEsc) {
    // Alt held with another key, or Esc pressed twice: that still leaves.
    rest = parseOne(bytes.substr(1), final, registered);
    if (rest.length > 0 && rest.key && rest.key->character == kEsc && !rest.key->extended) {
      return key(1 + rest.length, characterKey(kEsc));
    }
  } else if (second >= 0x80) {
    rest = parseUtf8(bytes.substr(1), final);  // Alt with a non-ASCII character
  } else {
    rest = unknown(1);  // Alt with a printable or control byte
  }
  if (rest.length == 0) return incomplete;
  return Parsed{1 + rest.length, kUnknownKey, rest.overlong};
}

Parsed parseOne(std::string_view bytes, bool final, Sequences registered) {
  const std::uint8_t b = byteAt(bytes, 0);
  if (b == kEsc) return parseEscape(bytes, final, registered);
  if (inRange(b, 32, 126) || b == '\t' || b == '\f') return key(1, characterKey(b));
  if (b == '\r' || b == '\n') return key(1, characterKey('\r'));
  if (b == 127 || b == '\b') return key(1, characterKey('\b'));
  if (b >= 0x80) return parseUtf8(bytes, final);
  return unknown(1);
}

}  // namespace

void KeyParser::addSequence(std::string_view bytes, KeyBytes key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || byteAt(bytes, 0) != kEsc) return;
  registered_.push_back(KeySequence{std::string(bytes), key});
}

void KeyParser::feed(std::string_view bytes) {
  buffer_ += bytes;
  parseBuffer(false);
}

void KeyParser::expire() {
  parseBuffer(true);
}

std::optional<KeyBytes> KeyParser::next() {
  if (keys_.empty()) return std::nullopt;
  const KeyBytes key = keys_.front();
  keys_.pop_front();
  return key;
}

// The parameters and the last byte of an overlong sequence are dropped too,
// so that its digits do not arrive as typed digits.
void KeyParser::skipRestOfSequence() {
  while (skippingSequence_ && !buffer_.empty()) {
    const auto b = static_cast<std::uint8_t>(buffer_.front());
    if (!inRange(b, 0x20, 0x7E)) {
      skippingSequence_ = false;
      break;
    }
    buffer_.erase(0, 1);
    if (isFinal(b)) skippingSequence_ = false;
  }
}

void KeyParser::parseBuffer(bool final) {
  for (;;) {
    skipRestOfSequence();
    if (buffer_.empty()) return;
    Parsed parsed = parseOne(buffer_, final, registered_);
    if (parsed.length == 0) {
      if (buffer_.size() < kMaxSequence) return;
      parsed = parseOne(buffer_, true, registered_);
    }
    if (parsed.key) keys_.push_back(*parsed.key);
    skippingSequence_ = parsed.overlong;
    buffer_.erase(0, parsed.length);
  }
}

}  // namespace varnidex
