// The bash completion of varnidex-cli, written from its commands' usage lines
// and the names of the settings.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnidex::cli {

// A setting name to complete, and the words its value is written in (none
// for a number).
struct CompletedName {
  std::string name;
  std::vector<std::string> values;
};

// The script that completes varnidex-cli's command lines in bash, for the
// commands of these usage lines ("import [--raw] DIR FILE": the command, its
// options in brackets, then its operands) and these setting names. An operand
// DIR... completes directories, FILE files, NAME setting names and NAME=VALUE
// setting names followed by '=', then the words of the value; a trailing "..."
// repeats the operand.
std::string bashCompletion(std::span<const std::string_view> usages,
                           std::span<const CompletedName> names);

}  // namespace varnidex::cli
