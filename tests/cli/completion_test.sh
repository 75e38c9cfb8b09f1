#!/usr/bin/env bash
# The bash completion of varnidex-cli, run as bash runs it on Tab: the words
# of the command line in COMP_WORDS, the completions read from COMPREPLY.
#   completion_test.sh CLI              the script that CLI --bash-completion prints
#   completion_test.sh --installed CLI  the script bash-completion finds for
#                                       varnidex-cli, as a fresh shell loads it
set -u
if [ "${1-}" = --installed ]; then
  cli=$(realpath "$2")
  # shellcheck source=/dev/null
  source /usr/share/bash-completion/bash_completion || exit 1
  # What bash-completion does on the first Tab after varnidex-cli.
  __load_completion varnidex-cli
else
  cli=$(realpath "$1")
  # shellcheck source=/dev/null
  source <("$cli" --bash-completion) || exit 1
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! complete -p varnidex-cli 2>/dev/null | grep -q -- '-F _varnidex_cli varnidex-cli$'; then
  fail "no completion function for varnidex-cli: $(complete -p varnidex-cli 2>&1)"
  exit 1
fi

# The completions of a command line whose last word is the one being
# completed, sorted, one a line.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _varnidex_cli
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/games" "$scratch/game two"
touch "$scratch/gamefile"
cd "$scratch" || exit 1

# Each case: the expected completions (space-separated, sorted), then the
# words of the command line. DIR stands for any directory already typed. Bash
# splits NAME=VALUE at the '=': Tab right after "NAME=" completes the word
# "=", Tab after "NAME=n" the word "n" after the word "=".
cases=(
  "set show|varnidex-cli s"
  "--bash-completion --help --version|varnidex-cli --"
  "nova_chance=|varnidex-cli set DIR nova_c"
  "nova_chance=|varnidex-cli set DIR stargates_enabled = yes nova_c"
  "nova_chance|varnidex-cli get DIR nova_c"
  "hfid_race.lizard hfid_race.lizards|varnidex-cli get DIR hfid_race.liz"
  "|varnidex-cli set DIR nova_chance = "
  "no yes|varnidex-cli set DIR stargates_enabled ="
  "never no|varnidex-cli set DIR cmrd_race.lizards = n"
  "|varnidex-cli get DIR stargates_enabled = "
  "--help --json|varnidex-cli show -"
  "--force --help|varnidex-cli init --"
  "|varnidex-cli show -- --"
  "game two games|varnidex-cli show gam"
  "game two games|varnidex-cli diff games gam"
  "game two gamefile games|varnidex-cli import DIR gam"
  "game two gamefile games|varnidex-cli import --raw DIR gam"
  "|varnidex-cli diff DIR DIR gam"
  "|varnidex-cli check DIR gam"
  "|varnidex-cli no-such-command gam"
)
for case in "${cases[@]}"; do
  expected=${case%%|*}
  read -ra words <<<"${case#*|}"
  [[ ${case: -1} == " " ]] && words+=("")
  got=$(completions "${words[@]}" | tr '\n' ' ')
  got=${got% }
  [ "$got" = "$expected" ] || fail "'${case#*|}' completes to '$got', not '$expected'"
done

# The directories complete as file names: the one with a space stays one word.
completions varnidex-cli show "game " | grep -qx "game two" ||
  fail "a directory named with a space does not complete as one word"

# Every setting that show prints is offered as a name, and every name offered
# is one that get takes.
names=$("$cli" show "$scratch" | sed 's/ = .*//' | LC_ALL=C sort)
offered=$(completions varnidex-cli get DIR "")
missing=$(LC_ALL=C comm -23 <(echo "$names") <(echo "$offered"))
[ -z "$missing" ] || fail "names show prints but completion does not offer: $missing"
for name in $offered; do
  "$cli" get "$scratch" "$name" >/dev/null 2>&1 || fail "completion offers $name, which get refuses"
done

if ((failures)); then
  echo "completion: $failures failed"
  exit 1
fi
echo "completion: every case passed"
