/*
 * Turns the usage lines of the commands and the setting names into the text of a bash completion
 * script. Usage lines are split into words, which become an option list and a row of operand kinds
 * for each command; the names become one word list and a lookup from name to value words. These
 * tables are written out as shell variables and functions, followed by a fixed function that reads
 * them on each completion. The generated names and the kind words must therefore match those in
 * the fixed shell text.
 */
#include "cli/completion.hpp"

#include <algorithm>
#include <utility>

namespace varnidex::cli {

namespace {

// The words of a usage line.
std::vector<std::string_view> wordsOf(std::string_view text) {
  // The words are views into the caller's text, which must outlive them.
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(' ');
    // Only blanks are left, so trailing blanks add no empty word.
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const auto end = text.find(' ');
    words.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return words;
}

// What the script completes for an operand word of a usage line, "..." kept.
std::string operandKind(std::string_view word) {
  // Brackets come off before the dots, so "[NAME...]" gives "name...". With the dots outside,
  // "[NAME]..." would keep its "]" and give "word...".
  if (word.starts_with('[')) word.remove_prefix(1);
  if (word.ends_with(']')) word.remove_suffix(1);
  std::string repeat;
  if (word.ends_with("...")) {
    word.remove_suffix(3);
    repeat = "...";
  }
  // The shell function has no case for "word": it offers nothing, but holds its place so that
  // later operands are still counted correctly.
  std::string kind = "word";
  // A prefix is enough here, so numbered operands such as DIR1 and DIR2 are directories too.
  if (word.starts_with("DIR")) {
    kind = "dir";
  } else if (word == "FILE") {
    kind = "file";
  } else if (word == "NAME") {
    kind = "name";
  } else if (word == "NAME=VALUE") {
    // Values after a "=" are completed only for a command whose operands hold "assignment...",
    // dots included.
    kind = "assignment";
  }
  // The dots let the last kind serve all further operands: with "dir assignment...", the third and
  // later operands are still assignments.
  return kind + repeat;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The completion function. Bash splits NAME=VALUE into three words at the
// '=': the word after a '=' is a value.
constexpr std::string_view kFunction = R"bash(
_varnidex_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$_varnidex_cli_first" -- "$cur")
    return 0
  fi
  local options operands
  _varnidex_cli_command "${COMP_WORDS[1]}" || return 0
  local i word index=0 ended=
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $ended && $word == -- ]]; then
      ended=1
    elif [[ -n $ended || $word != --?* ]]; then
      index=$((index + 1))
    fi
  done
  # A value after NAME=, with the words of that setting.
  if [[ $cur == = || ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    [[ " $operands " == *" assignment..."* ]] || return 0
    local name=${COMP_WORDS[COMP_CWORD - 2]} value=$cur
    if [[ $cur == = ]]; then
      name=${COMP_WORDS[COMP_CWORD - 1]}
      value=
    fi
    mapfile -t COMPREPLY < <(compgen -W "$(_varnidex_cli_values "$name")" -- "$value")
    return 0
  fi
  if [[ -z $ended && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  local kinds kind
  read -ra kinds <<<"$operands"
  ((${#kinds[@]})) || return 0
  if ((index < ${#kinds[@]})); then
    kind=${kinds[index]}
  else
    kind=${kinds[${#kinds[@]} - 1]}
    [[ $kind == *... ]] || return 0
  fi
  case ${kind%...} in
    dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      ;;
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
    name)
      mapfile -t COMPREPLY < <(compgen -W "$_varnidex_cli_names" -- "$cur")
      ;;
    assignment)
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "$_varnidex_cli_names" -S = -- "$cur")
      ;;
  esac
  return 0
}
complete -F _varnidex_cli varnidex-cli
)bash";

}  // namespace

std::string bashCompletion(std::span<const std::string_view> usages,
                           std::span<const CompletedName> names) {
  // What may stand as the first argument; the command names are added below.
  std::vector<std::string> first{"--help", "--version", "--bash-completion"};
  std::string cases;
  for (const std::string_view usage : usages) {
    const std::vector<std::string_view> words = wordsOf(usage);
    if (words.empty()) continue;
    first.emplace_back(words[0]);
    std::vector<std::string> options;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string_view word = words[i];
      // "[--json]" becomes the option "--json". Options stay out of the operands because the shell
      // function does not count them when it finds an operand's position.
      if (word.starts_with("[--")) {
        word.remove_prefix(1);
        if (word.ends_with(']')) word.remove_suffix(1);
        options.emplace_back(word);
      } else {
        operands.push_back(operandKind(words[i]));
      }
    }
    options.emplace_back("--help");
    // For example, "show [--json] [DIR]" gives: show) options='--json --help' operands='dir' ;;
    cases += "    " + std::string(words[0]) + ") options='" + joined(options) + "' operands='" +
             joined(operands) + "' ;;\n";
  }
  // The names, and one case for each list of value words with its names.
  std::vector<std::string> all;
  // A vector searched in order, not a map, keeps the groups in the order in which the names first
  // bring them.
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> byValues;
  for (const CompletedName& name : names) {
    all.push_back(name.name);
    // A name without value words is still completed itself, but gets no case, so nothing is
    // offered after its "=".
    if (name.values.empty()) continue;
    auto group = std::find_if(byValues.begin(), byValues.end(),
                              [&](const auto& known) { return known.first == name.values; });
    // insert returns the new group's position, so the name is added the same way to a new or a
    // known group.
    if (group == byValues.end()) group = byValues.insert(byValues.end(), {name.values, {}});
    group->second.push_back(name.name);
  }
  std::string valueCases;
  for (const auto& [values, named] : byValues) {
    std::string pattern;
    for (const std::string& name : named) pattern += (pattern.empty() ? "" : "|") + name;
    // Two names a and b with the words no and yes share one case: a|b) echo 'no yes' ;; The names
    // stand unquoted as shell patterns, so they must be free of blanks and pattern characters.
    valueCases += "    " + pattern + ") echo '" + joined(values) + "' ;;\n";
  }
  // _varnidex_cli_command sets options and operands in its caller, which declares them local
  // first. For an unknown command it returns 1, and the caller then offers nothing.
  return "# bash completion for varnidex-cli, as varnidex-cli --bash-completion writes it\n\n"
         "_varnidex_cli_first='" +
         joined(first) + "'\n_varnidex_cli_names='" + joined(all) +
         "'\n\n"
         "# The words of a setting's value.\n"
         "_varnidex_cli_values() {\n"
         "  case $1 in\n" +
         valueCases +
         "  esac\n"
         "}\n\n"
         "# The options and the operands of a command.\n"
         "_varnidex_cli_command() {\n"
         "  case $1 in\n" +
         cases +
         "    *) return 1 ;;\n"
         "  esac\n"
         "}\n" +
         std::string(kFunction);
}

}  // namespace varnidex::cli
