// UTF-8 in and out: text reaches the grid as characters, never as raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace varnidex::utf8 {

// Decodes one character from the front of text and removes its bytes. A byte
// that does not start a valid character is taken alone and gives U+FFFD.
char32_t next(std::string_view& text);
// Appends a character as UTF-8.
void append(std::string& out, char32_t ch);
// The first count characters of text, invalid bytes counting one each.
std::string_view prefix(std::string_view text, std::size_t count);

}  // namespace varnidex::utf8
