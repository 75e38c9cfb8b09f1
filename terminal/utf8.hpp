// UTF-8 in and out: text reaches the grid as characters, never as raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace varnidex::utf8 {

// Decodes one character from the front of text and removes its bytes. A byte
// that does not start a valid character is taken alone and gives U+FFFD.
char32_t next(std::string_view& text);
// Whether a character is a combining mark, drawn over the character before it
// (the accent of a letter stored decomposed, as "e" and U+0301).
bool isCombiningMark(char32_t ch);
// Appends a character as UTF-8.
void append(std::string& out, char32_t ch);
// Text is counted in characters as the screen shows them, one a cell: a
// combining mark joins the character before it and does not count (one at the
// very start counts, as it has a cell of its own); an invalid byte counts one.
// How many characters text holds.
std::size_t length(std::string_view text);
// The first count characters of text, each with its combining marks.
std::string_view prefix(std::string_view text, std::size_t count);
// The last count characters of text.
std::string_view suffix(std::string_view text, std::size_t count);

}  // namespace varnidex::utf8
