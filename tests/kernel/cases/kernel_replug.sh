#!/usr/bin/env bash
# The editor running while the cable comes out and goes back in, once out for 1 s and
# once for 300 ms: it notices the loss, asks the device who it is again on the new
# ports the kernel makes, initializes it again and keeps it alive again, as the
# editor's log and the device's traffic show.
source "$(dirname "$0")/../lib.sh"

identity="F0 7E 00 06 01 F7"
keep_alive="F0 52 00 00 31 0B F7"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax
editor_start
editor_initialized 1

# The line of the device's traffic log after line $1 where it received the bytes $2
# first; nothing when it did not.
received_after() {
  awk -v from="$1" -v line="\"dir\":\"in\",\"bytes\":\"$2\"" 'NR > from && index($0, line) { print NR; exit }' "$(sim_traffic mirel)"
}
# How many times it received the bytes $2 after line $1.
received_since() { tail -n +"$(($1 + 1))" "$(sim_traffic mirel)" | grep -cF "\"dir\":\"in\",\"bytes\":\"$2\"" || true; }
# Two keep-alives after line $1: the second comes only once the first was answered.
kept_alive_since() { [ "$(received_since "$1" "$keep_alive")" -ge 2 ]; }

round=1
for out in 1 0.3; do
  round=$((round + 1))
  lost=$(editor_log_count "Lost connection with connected device.")
  # Nothing reaches the device while the cable is out: what comes after this line but
  # the last keep-alives before the pull comes after the replug.
  before=$(wc -l <"$(sim_traffic mirel)")
  gadget_replug mirel "$out"
  editor_initialized "$round"
  [ "$(editor_log_count "Lost connection with connected device.")" -gt "$lost" ] ||
    fail "the editor did not notice the loss (out $out s)"
  client=$(card_client "$(gadget_host_card mirel)")
  port="Mirel:Mirel MIDI 3 $client:2"
  connected=$(grep -F "Connect target device(input: " "$results/editor.log" | tail -n 1)
  [[ $connected == "Connect target device(input: $port"*", output: $port"* ]] ||
    fail "the editor's last connection is not to $port: $connected"
  # The device's side: a new identity request after the replug, then the keep-alive.
  asked=$(received_after "$before" "$identity")
  [ -n "$asked" ] || fail "no identity request after the replug (out $out s)"
  wait_for 50 kept_alive_since "$asked" || fail "the keep-alive did not run again after the replug (out $out s)"
  say "out $out s: initialized again on $port, $(received_since "$asked" "$keep_alive") keep-alives since"
done

[ "$(editor_log_count "Ask target device identity")" = 0 ] || fail "the editor asked the ports who they are: the name was not enough"
pass "initialized again after the cable was out 1 s and 300 ms"
