#!/usr/bin/env bash
# The device as Linux presents it: a gadget with three cables, the simulator behind the
# third. The computer lists the device's ports under the kernel's names, in both
# directions, and no port of the simulator's own; the identity request sent to
# "Mirel MIDI 3" reaches the simulator intact and its reply comes back through the
# kernel's USB-MIDI driver, while the other cables stay quiet.
source "$(dirname "$0")/../lib.sh"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3

client=$(card_client "$(gadget_host_card mirel)")
sim=$(user_client mirel-sim)
[ -n "$client" ] || fail "no sequencer client for the gadget's card on the computer's side"
[ -n "$sim" ] || fail "the simulator's own sequencer client is not there"

# The device is not recognised by these names yet (status 3, no device), but the
# listing is complete either way.
status=0
cli --json --timeout 3 ports >"$results/ports.json" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || fail "mirel-cli ports ended with status $status"
for list in inputs outputs; do
  listed_ports "$results/ports.json" "$list" >"$results/$list.txt"
  for cable in 1 2 3; do
    expected="Mirel:Mirel MIDI $cable $client:$((cable - 1))"
    grep -qxF "$expected" "$results/$list.txt" || fail "$list lack \"$expected\": $(tr '\n' ';' <"$results/$list.txt")"
  done
  if grep -q " $sim:[0-9]*$" "$results/$list.txt"; then
    fail "$list show the simulator's client $sim: $(grep " $sim:" "$results/$list.txt")"
  fi
done

request="F0 7E 7F 06 01 F7"
reply=$(raw_exchange "Mirel MIDI 3" "$request" 2)
wait_for 20 grep -q "\"dir\":\"in\",\"bytes\":\"$request\"" "$(sim_traffic mirel)" ||
  fail "the simulator never got the identity request whole"
sent=$(sed -n 's/.*"dir":"out","bytes":"\([^"]*\)".*/\1/p' "$(sim_traffic mirel)" | tr '\n' ' ' | sed 's/ $//')
[[ $sent == "F0 7E 00 06 02 52 "* ]] || fail "the simulator did not send an identity reply: $sent"
[ "$reply" = "$sent" ] || fail "what came back through the kernel ($reply) is not what the simulator sent ($sent)"

quiet=$(raw_exchange "Mirel MIDI 1" "$request" 1)
[ -z "$quiet" ] || fail "cable 1, where no simulator sits, answered: $quiet"
[ "$(grep -c '"dir":"in"' "$(sim_traffic mirel)")" = 1 ] || fail "the request on cable 1 reached the simulator"

pass "ports $client:0-2 in both directions, simulator client $sim unlisted, identity round trip on cable 3"
