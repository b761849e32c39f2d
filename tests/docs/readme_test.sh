#!/usr/bin/env bash
# The README is true: every picture it shows exists, every option it gives mirel-sim,
# mirel-editor or mirel-cli exists, its private-server recipe works as written (server name
# aside), and its example script runs on a real JACK server without one refused line.
#   readme_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
readme=$src/README.md
sim=$build/bin/mirel-sim
editor=$build/bin/mirel-editor
scratch=$(mktemp -d /tmp/mirel-readme.XXXXXX)
# shellcheck source=../support/shell/background.sh
source "$(dirname "$0")/../support/shell/background.sh"

# Every --option the README gives a program is one the program knows.
check_options() {
  local program=$1 binary=$2 help option
  help=$("$binary" --help)
  while read -r option; do
    grep -q -- "$option" <<<"$help" || fail "the README gives $program $option, which it does not know"
  done < <(grep -o "bin/$program [^\`]*\|^$program [^\`]*\|^\\$ $program [^\`]*\|\`$program [^\`]*\|pw-jack $program[^\`]*" "$readme" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
}
# Every picture it shows is there.
while read -r image; do
  [ -f "$src/$image" ] || fail "the README shows $image, which is not there (scripts/docs-images makes it)"
done < <(grep -o 'docs/images/[A-Za-z0-9_-]*\.png' "$readme" | sort -u)

check_options mirel-sim "$sim"
check_options mirel-editor "$editor"
if [ -x "$build/bin/mirel-cli" ]; then check_options mirel-cli "$build/bin/mirel-cli"; fi

# The private-server recipe.
recipe=$(grep -m1 '^jackd -n mirel-private ' "$readme") || fail "the README's private JACK server line is gone"
# Under the names the other JACK tests use (the first of mirel-test-0 … 7 on which no
# server runs): JACK's registry holds 8 servers, and the entry a killed server leaves
# is taken over only by a server of the same name.
server=
for n in 0 1 2 3 4 5 6 7; do
  if ! JACK_DEFAULT_SERVER=mirel-test-$n JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
    server=mirel-test-$n
    break
  fi
done
[ -n "$server" ] || fail "eight JACK test servers run already"
eval "${recipe/mirel-private/$server}" >"$scratch/jackd.log" 2>&1 # ends with " &"
pids+=($!)
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
wait_for 100 jack_lsp >/dev/null 2>&1 || fail "the README's jackd line did not start a server"

# The example script, as the README shows it, then quit.
awk '/one per line/ { found = 1 } found && /^```$/ { if (inside) exit; inside = 1; next } inside' "$readme" >"$scratch/script.txt"
[ -s "$scratch/script.txt" ] || fail "the README's example script is gone"
echo "+500 quit" >>"$scratch/script.txt"
"$sim" --model mirelMax --no-stdin --script "$scratch/script.txt" --log "$scratch/traffic.jsonl" \
  >"$scratch/sim.log" 2>&1 &
pids+=($!)
wait_for 300 grep -q "quit: bye" "$scratch/sim.log" || fail "the example script did not run to its end within 30 s"
if grep -q "error:" "$scratch/sim.log"; then fail "mirel-sim refused a line of the README's script"; fi
lines=$(grep -c '^\[[0-9]* ms\] ' "$scratch/sim.log")
expected=$(grep -c -v '^[[:space:]]*\(#.*\)\{0,1\}$' "$scratch/script.txt")
[ "$lines" = "$expected" ] || fail "$lines of the script's $expected lines ran"
grep -q '"event":"ports-gone"' "$scratch/traffic.jsonl" || fail "no ports-gone event in the traffic log"
grep -q '"event":"ports-back"' "$scratch/traffic.jsonl" || fail "no ports-back event in the traffic log"
echo "ok: $lines script lines, every README option known"
