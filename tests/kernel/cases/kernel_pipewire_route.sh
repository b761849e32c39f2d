#!/usr/bin/env bash
# On a PipeWire desktop the device is listed twice to a program started through
# pw-jack: on the ALSA sequencer and through PipeWire's MIDI bridge. The editor and
# mirel-cli take the direct ALSA ports, and so initialize a MirelMax with 4 × 60 files
# as fast as without pw-jack. The bridge alone, for the record, is timed too.
source "$(dirname "$0")/../lib.sh"

files_per_pad=60
rounds=5
identity="F0 7E 00 06 01 F7"
keep_alive="F0 52 00 00 31 0B F7"

card=/tmp/card
for pad in 1 2 3 4; do
  names=()
  for ((i = 1000; i < 1000 + files_per_pad; i++)); do names+=("take$i.wav"); done
  card_add "$card" "$pad" "${names[@]}"
done

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax --files "$card"
pipewire_start
bridged() { [ "$(pw-link -o 2>/dev/null | grep -c "^Midi-Bridge:.*Mirel MIDI [123]$")" = 3 ]; }
wait_for 300 bridged || fail "PipeWire's MIDI bridge does not show the device's ports: $(pw-link -o)"
port="Mirel:Mirel MIDI 3 $(card_client "$(gadget_host_card mirel)"):2"
direct="Connect target device(input: $port, output: $port)."

# The editor through pw-jack: it sees the bridge's ports and takes the ALSA ones.
MIREL_EDITOR_WRAPPER=pw-jack editor_start
editor_initialized 1
grep -q "^IN \[[0-9]*\] Midi-Bridge:.*Mirel MIDI 3　" "$results/editor.log" || fail "the editor under pw-jack does not list the bridge's ports"
[ "$(grep -F "Connect target device(" "$results/editor.log")" = "$direct" ] ||
  fail "the editor under pw-jack did not take the direct ports: $(grep -F "Connect target device(" "$results/editor.log" | tr '\n' ';')"
editor_stop
say "the editor under pw-jack took $port"

# timed LABEL TIMEOUT COMMAND…: runs mirel-cli --timeout TIMEOUT info as COMMAND…, with
# its developer log in cli-LABEL.log; sets wall to the seconds of the whole run and
# init to those of the initialization as the device saw it: from its identity request
# to the keep-alive that follows the initialization, in its traffic log. Fails (status
# 1, why in why) when mirel-cli does or the traffic shows no initialization.
timed() {
  local label=$1 limit=$2 from start status=0
  shift 2
  from=$(wc -l <"$(sim_traffic mirel)")
  start=$EPOCHREALTIME
  QT_QPA_PLATFORM=offscreen "$@" --log "$results/cli-$label.log" --timeout "$limit" info >"$results/info-$label.txt" \
    2>>"$results/cli.log" || status=$?
  wall=$(_seconds_since "$start")
  why="mirel-cli info ($label) ended with status $status"
  [ "$status" = 0 ] || return 1
  init=$(tail -n +"$((from + 1))" "$(sim_traffic mirel)" | awk -v asked="\"dir\":\"in\",\"bytes\":\"$identity\"" \
    -v alive="\"dir\":\"in\",\"bytes\":\"$keep_alive\"" '
      function t() { return substr($0, 6, index($0, ",") - 6) }
      index($0, asked) && first == "" { first = t() }
      index($0, alive) && first != "" { printf "%.2f\n", (t() - first) / 1000; exit }')
  why="mirel-cli info ($label): no identity request followed by the keep-alive in the device's traffic"
  [ -n "$init" ]
}
# The fastest of the rounds: whatever else the machine does only ever adds time, so
# the fastest run is the nearest to the route's own.
fastest() { sort -n | sed -n 1p; }

: >"$results/times.txt"
for round in $(seq "$rounds"); do
  # Alternating which goes first, so neither always follows the other.
  order="pw-jack direct"
  ((round % 2 == 0)) && order="direct pw-jack"
  for route in $order; do
    if [ "$route" = direct ]; then
      timed "direct-$round" 100 "$build/bin/mirel-cli" || fail "$why"
    else
      timed "pw-jack-$round" 100 pw-jack "$build/bin/mirel-cli" || fail "$why"
      grep -qF "$direct" "$results/cli-pw-jack-$round.log" || fail "mirel-cli under pw-jack did not take the direct ports"
      grep -q "^IN \[[0-9]*\] Midi-Bridge:" "$results/cli-pw-jack-$round.log" || fail "mirel-cli under pw-jack does not list the bridge"
    fi
    echo "$route $round $wall $init" >>"$results/times.txt"
    say "round $round, mirel-cli ${route/pw-jack/under pw-jack}: initialization $init s (the whole run $wall s)"
  done
done
pw_init=$(awk '$1 == "pw-jack" { print $4 }' "$results/times.txt" | fastest)
direct_init=$(awk '$1 == "direct" { print $4 }' "$results/times.txt" | fastest)
ratio=$(awk -v a="$pw_init" -v b="$direct_init" 'BEGIN { printf "%.2f", a / b }')
say "initialization of 4 × $files_per_pad files, the fastest of $rounds: under pw-jack $pw_init s, directly $direct_init s, ratio $ratio"

# The bridge alone, for the record: the same mirel-cli under pw-jack where the ALSA
# sequencer cannot be opened (an empty /dev/snd in a mount namespace of its own). Not
# a check: PipeWire's bridge now and then passes nothing back from the device at all.
if timed bridge 30 unshare -m sh -c 'mount -t tmpfs none /dev/snd && exec pw-jack "$@"' sh "$build/bin/mirel-cli" &&
  grep -q "^Ports:     Midi-Bridge:" "$results/info-bridge.txt"; then
  say "for the record, through the bridge alone: initialization $init s ($(awk -v a="$init" -v b="$direct_init" 'BEGIN { printf "%.1f", a / b }') × the direct route; the whole run $wall s)"
else
  say "for the record: through the bridge alone the device was not initialized within 30 s ($why; $(tr '\n' ';' <"$results/info-bridge.txt"))"
fi

# The design aim of taking the direct route when a bridge lists the device too: the
# initialization as fast as on the direct route alone (the bridge took 8.5 × as long
# before the rule put the direct route first).
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.1) }' || fail "under pw-jack the initialization took $ratio × as long as directly (aim: 1.1 at most)"

pass "the editor and mirel-cli under pw-jack took the direct ports; initialization ratio $ratio ($pw_init s / $direct_init s)"
