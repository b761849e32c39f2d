#!/usr/bin/env bash
# A Mirel with four cables whose names say nothing ("Mirel MIDI 1" … "Mirel MIDI 4"),
# the device behind the second: mirel-cli ports names the four pairs it asks; the
# editor asks them all who they are, connects the one that answers, cable 2, and
# initializes the device there.
source "$(dirname "$0")/../lib.sh"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 4
gadget_plug mirel
sim_start mirel 2 --model mirelMax
client=$(card_client "$(gadget_host_card mirel)")

status=0
cli --json --timeout 5 ports >"$results/ports.json" || status=$?
[ "$status" = 3 ] || fail "mirel-cli ports ended with status $status, not 3 (no device by name)"
grep -q '"device": null' "$results/ports.json" || fail "mirel-cli ports names a device by its ports' names"
asked=$(awk '/"askedForIdentity":/ { inside = 1 } inside && $1 == "\"input\":" { sub(/^ *"input": "/, ""); sub(/",?$/, ""); print }' "$results/ports.json")
expected=$(for cable in 1 2 3 4; do echo "Mirel:Mirel MIDI $cable $client:$((cable - 1))"; done)
[ "$asked" = "$expected" ] || fail "mirel-cli ports does not name the four pairs to ask: $(echo "$asked" | tr '\n' ';')"

editor_start
editor_initialized 1
for cable in 1 2 3 4; do
  port="Mirel:Mirel MIDI $cable $client:$((cable - 1))"
  [ "$(editor_log_count "Ask target device identity(input: $port, output: $port).")" = 1 ] ||
    fail "the editor did not ask cable $cable once: $(grep -F 'Ask target device identity' "$results/editor.log" | tr '\n' ';')"
done
port="Mirel:Mirel MIDI 2 $client:1"
[ "$(editor_log_count "Connect target device(")" = 1 ] || fail "the editor connected more than once or never"
[ "$(editor_log_count "Connect target device(input: $port, output: $port).")" = 1 ] ||
  fail "the editor did not connect cable 2: $(grep -F 'Connect target device' "$results/editor.log")"
[ "$(editor_log_count "No target device answered identity.")" = 0 ] || fail "the editor says no device answered"
# The device: asked, then initialized (the keep-alive runs).
[ "$(sim_received_count mirel "F0 7E 00 06 01 F7")" -ge 1 ] || fail "the device on cable 2 was never asked who it is"
kept_alive() { [ "$(sim_received_count mirel "F0 52 00 00 31 0B F7")" -ge 2 ]; }
wait_for 50 kept_alive || fail "the keep-alive does not run"

pass "four pairs asked, cable 2 ($port) answered and was initialized"
