#!/usr/bin/env bash
# The cable out and back in: unplugging the gadget removes the device's sound card
# with its sequencer client, replugging brings a new one. The simulator says it lost
# the device's port and found it again, answers again, and kept its settings. Its own
# unplug command (the port stays) makes it stop answering until replug.
source "$(dirname "$0")/../lib.sh"

identity="F0 7E 7F 06 01 F7"
dump_request="F0 52 00 00 2B F7"  # the global setting dump request
answers() { [[ $(raw_exchange "Mirel MIDI 2" "$identity" 1) == "F0 7E 00 06 02 52 "* ]]; }

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 2
gadget_plug mirel
sim_start mirel 2 --model mirelMax

first=$(raw_exchange "Mirel MIDI 2" "$dump_request" 1)
[[ $first == "F0 52 00 00 "* ]] || fail "no global setting dump before the unplug: $first"
sim_command mirel set midiChannel 9
changed=$(raw_exchange "Mirel MIDI 2" "$dump_request" 1)
[[ $changed == "F0 52 00 00 "* ]] || fail "no global setting dump after the change: $changed"
[ "$changed" != "$first" ] || fail "the changed MIDI channel does not show in the dump"

gadget_unplug mirel
wait_for 50 grep -q "mirel-sim: lost f_midi " "$(sim_log mirel)" || fail "the simulator did not notice the unplug"
amidi -l 2>/dev/null | grep -q "Mirel MIDI" && fail "the raw MIDI ports are still there after the unplug"

gadget_plug mirel
connected() { [ "$(sim_log_count mirel 'mirel-sim: connected to ')" = 2 ]; }
wait_for 100 connected || fail "the simulator did not connect again after the replug"
answers || fail "no identity reply after the replug"
again=$(raw_exchange "Mirel MIDI 2" "$dump_request" 1)
[ "$again" = "$changed" ] || fail "the settings did not survive the replug: $again, before: $changed"

sim_command mirel unplug
grep -q "mirel-sim: unplugged: not answering" "$(sim_log mirel)" || fail "no word of the unplug command"
silent=$(raw_exchange "Mirel MIDI 2" "$identity" 1)
[ -z "$silent" ] || fail "the unplugged simulator answered: $silent"
sim_command mirel replug
grep -q "mirel-sim: replugged: answering again" "$(sim_log mirel)" || fail "no word of the replug command"
answers || fail "no identity reply after the replug command"

pass "lost and connected again through the gadget's unplug, settings kept; silent while unplugged by command"
