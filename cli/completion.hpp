// The bash completion of varnidex-cli, written from its commands' usage lines
// and the names of the settings.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnidex::cli {

// The script that completes varnidex-cli's command lines in bash, for the
// commands of these usage lines ("import [--raw] DIR FILE": the command, its
// options in brackets, then its operands) and these setting names. An operand
// DIR... completes directories, FILE files, NAME setting names and NAME=VALUE
// setting names followed by '='; a trailing "..." repeats the operand.
std::string bashCompletion(std::span<const std::string_view> usages,
                           const std::vector<std::string>& names);

}  // namespace varnidex::cli
