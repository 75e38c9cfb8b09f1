// The terminal's description from the terminfo database, through the one file
// that includes term.h (terminfo_api.cpp): term.h defines many short
// lower-case macros (lines, columns, ...) that would clash with our names.
#pragma once

#include <string>

namespace varnidex::terminfo {

// How loading a terminal type's description ended.
enum class Loaded { Ok, UnknownType, NoDatabase, NotFullScreen };

// Makes the description of this terminal type (nullptr: $TERM) the current
// one, for the terminal on descriptor fd; any earlier one is let go.
Loaded load(const char* type, int fd);
// Lets the current description go.
void unload();

// The current terminal's capabilities: a string (nullptr where it has none),
// a flag, a number (-1 where it has none).
const char* string(const char* capability);
bool flag(const char* capability);
int number(const char* capability);

// A string capability with its parameters filled in, with any padding it asks
// for expanded as the terminal needs it. Empty where the string is null.
std::string format(const char* string, int first = 0, int second = 0);
// A string capability without parameters, its padding expanded.
std::string plain(const char* capability);

}  // namespace varnidex::terminfo
