#!/usr/bin/env bash
# SysEx messages of several KB in both directions through the kernel's USB-MIDI path,
# each arriving whole: the kernel cuts them into pieces on the way, the simulator puts
# them together, and sends its own as one event that the gadget passes on entire.
source "$(dirname "$0")/../lib.sh"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 1
gadget_plug mirel
sim_start mirel 1

# 5000 bytes: F0, a manufacturer id for private use (7D), data, F7.
big=$(seq 0 4996 | awk 'BEGIN { printf "F0 7D" } { printf " %02X", $1 % 128 } END { printf " F7" }')

# What the simulator's traffic log says it received, the blocks run together.
received() { sed -n 's/.*"dir":"in","bytes":"\([^"]*\)".*/\1/p' "$(sim_traffic mirel)" | tr '\n' ' ' | sed 's/ $//'; }

# To the device.
raw_exchange "Mirel MIDI 1" "$big" 1 >/dev/null
whole() { [ "$(received)" = "$big" ]; }
wait_for 50 whole || fail "the simulator did not get the 5000-byte message whole: $(received | wc -w) bytes"

# From the device, while the computer listens: the port is open once the simulator
# has the listener's first message.
marker="F0 7D 01 F7"
raw_exchange "Mirel MIDI 1" "$marker" 3 >"$results/received.txt" &
listener=$!
wait_for 50 grep -q "\"dir\":\"in\",\"bytes\":\"$marker\"" "$(sim_traffic mirel)" || fail "the listener never got going"
sim_command mirel send "${big//7D 00 01/7D 00 02}"
wait "$listener" || fail "the listener failed"
[ "$(cat "$results/received.txt")" = "${big//7D 00 01/7D 00 02}" ] ||
  fail "the computer did not get the simulator's 5000-byte message whole: $(wc -w <"$results/received.txt") bytes"

pass "5000-byte SysEx messages whole in both directions"
