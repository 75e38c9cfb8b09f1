/*
 * Walks UTF-8 text by shrinking a view from the front: next takes one code point, and
 * skipCharacter builds on it to take an on-screen character with its marks. The counting and
 * cutting functions repeat that step, so they agree on where a character ends. append goes the
 * other way, from code point to bytes.
 */
#include "terminal/utf8.hpp"

namespace varnidex::utf8 {

// text must not be empty, since front() is read unchecked.
char32_t next(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 0;
  char32_t ch = 0;
  // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  char32_t least = 0;
  if (lead < 0x80) {
    text.remove_prefix(1);
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, ch = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, ch = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, ch = lead & 0x07u, least = 0x10000;
  }
  bool valid = length != 0 && text.size() >= length;
  for (std::size_t i = 1; valid && i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    valid = (b & 0xC0) == 0x80;
    ch = (ch << 6) | (b & 0x3Fu);
  }
  valid = valid && ch >= least && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
  if (!valid) {
    text.remove_prefix(1);
    return U'\uFFFD';
  }
  text.remove_prefix(length);
  return ch;
}

void append(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

namespace {

// Removes one character with the combining marks after it from the front of text.
void skipCharacter(std::string_view& text) {
  next(text);
  // rest runs one code point ahead and text catches up only when that was a mark, so the next base
  // character stays unread.
  for (std::string_view rest = text; !rest.empty() && isCombiningMark(next(rest));) text = rest;
}

}  // namespace

std::size_t length(std::string_view text) {
  std::size_t count = 0;
  for (; !text.empty(); ++count) skipCharacter(text);
  return count;
}

std::string_view suffix(std::string_view text, std::size_t count) {
  const std::size_t total = length(text);
  if (count >= total) return text;
  // For "abcd" and count 1, prefix takes 3 characters and the cut falls before "d".
  return text.substr(prefix(text, total - count).size());
}

std::string_view prefix(std::string_view text, std::size_t count) {
  std::string_view rest = text;
  for (std::size_t i = 0; i < count && !rest.empty(); ++i) skipCharacter(rest);
  return text.substr(0, text.size() - rest.size());
}

}  // namespace varnidex::utf8
