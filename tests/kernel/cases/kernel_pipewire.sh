#!/usr/bin/env bash
# The device on a PipeWire desktop: PipeWire's MIDI bridge shows the kernel's ports of
# the device in both directions, and none of the simulator's; the editor's listing
# through PipeWire's JACK library has them too, beside the ALSA sequencer's.
source "$(dirname "$0")/../lib.sh"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3
pipewire_start

# pw-link -o (outputs) or -i lists all three device ports on the bridge.
bridged() { [ "$(pw-link "$1" 2>/dev/null | grep -c "^Midi-Bridge:.*Mirel MIDI [123]$")" = 3 ]; }
wait_for 300 bridged -o || fail "PipeWire's MIDI bridge does not show the device's three outputs: $(pw-link -o)"
wait_for 50 bridged -i || fail "PipeWire's MIDI bridge does not show the device's three inputs: $(pw-link -i)"
pw-link -o >"$results/pipewire-outputs.txt"
pw-link -i >"$results/pipewire-inputs.txt"
if grep -qi "mirel-sim" "$results/pipewire-outputs.txt" "$results/pipewire-inputs.txt"; then
  fail "PipeWire shows the simulator's port: $(grep -hi mirel-sim "$results"/pipewire-*.txt)"
fi

status=0
QT_QPA_PLATFORM=offscreen pw-jack "$build/bin/mirel-cli" --log "$results/cli-developer.log" --json --timeout 3 ports \
  >"$results/ports.json" 2>>"$results/cli.log" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || fail "mirel-cli ports ended with status $status"
for list in inputs outputs; do
  listed_ports "$results/ports.json" "$list" >"$results/$list.txt"
  [ "$(grep -c "^Midi-Bridge:.*Mirel MIDI [123]$" "$results/$list.txt")" = 3 ] ||
    fail "the JACK $list lack the bridge's device ports: $(tr '\n' ';' <"$results/$list.txt")"
  [ "$(grep -c "^Mirel:Mirel MIDI [123] " "$results/$list.txt")" = 3 ] ||
    fail "the ALSA $list lack the device ports: $(tr '\n' ';' <"$results/$list.txt")"
  if grep -qi "mirel-sim" "$results/$list.txt"; then fail "the $list show the simulator's port"; fi
done

pass "the bridge and PipeWire's JACK show the kernel's three ports each way, the simulator none"
