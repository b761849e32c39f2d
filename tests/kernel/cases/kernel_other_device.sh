#!/usr/bin/env bash
# Another maker's USB MIDI device plugged in beside the Mirel ("OtherMaker Synth", its
# ports "Synth MIDI 1" …, nothing behind them): the editor and mirel-cli find and
# initialize the Mirel and never send the other device a byte, as what reaches the
# other device's side shows (listened to from before the editor starts). Once with
# three cables each (the Mirel found by its name), once with four each (the Mirel
# found by asking its ports who they are: still only its own). At the end one message
# sent to the other device on purpose shows that what reaches it is seen.
source "$(dirname "$0")/../lib.sh"

load_modules --udcs 2

# other_untouched NAME WHEN: nothing reached the other device's gadget NAME.
other_untouched() {
  local heard
  heard=$(gadget_heard "$1")
  [ -z "$heard" ] || fail "the other device got messages $2: $(echo "$heard" | head -n 5 | tr '\n' ';')"
}
# mirel_info CABLE: mirel-cli info finds the MirelMax on that cable.
mirel_info() {
  cli --timeout 60 info >"$results/info-$1.txt" || fail "mirel-cli info ended with status $?"
  grep -q "^Ports:     Mirel:Mirel MIDI $1 [0-9]*:$(($1 - 1)) / " "$results/info-$1.txt" ||
    fail "mirel-cli info does not find the Mirel on cable $1: $(tr '\n' ';' <"$results/info-$1.txt")"
  grep -qx "Model:     MirelMax" "$results/info-$1.txt" || fail "mirel-cli info does not name the MirelMax"
}

# Three cables each: the Mirel on cable 3 by its name.
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_create other --product Synth --manufacturer OtherMaker --cables 3 --vid 0x1209 --pid 0x0001 --udc dummy_udc.1
gadget_plug other
gadget_listen other
gadget_plug mirel
sim_start mirel 3 --model mirelMax
editor_start
editor_initialized 1
grep -q "^OUT\[[0-9]*\] Synth:Synth MIDI 3 " "$results/editor.log" || fail "the editor never listed the other device's ports"
mirel_info 3
other_untouched other "(three cables)"
say "three cables: the Mirel initialized by the editor and mirel-cli, the other device untouched"

# Four cables each: the Mirel's ports asked who they are, the device behind cable 2.
# The editor starts again once the other device is listened to.
editor_stop
mv "$results/editor.log" "$results/editor-three-cables.log"
gadget_unplug mirel
gadget_unplug other
gadget_create mirel4 --product Mirel --manufacturer Maker --cables 4
gadget_create other4 --product Synth --manufacturer OtherMaker --cables 4 --vid 0x1209 --pid 0x0001 --udc dummy_udc.1
gadget_plug other4
gadget_listen other4
gadget_plug mirel4
sim_start mirel4 2 --model mirelMax
editor_start
editor_initialized 1
asked=$(grep -F "Ask target device identity(" "$results/editor.log")
[ "$(echo "$asked" | grep -c "(input: Mirel:Mirel MIDI [1-4] [0-9]*:[0-3], output: Mirel:Mirel MIDI [1-4] ")" = 4 ] ||
  fail "the editor did not ask the Mirel's four pairs: $(echo "$asked" | tr '\n' ';')"
if grep -F "Ask target device identity(" "$results/editor.log" | grep -q Synth; then
  fail "the editor asked the other device: $(grep -F "Ask target device identity(" "$results/editor.log" | grep Synth | head -n 1)"
fi
port="Mirel:Mirel MIDI 2 $(card_client "$(gadget_host_card mirel4)"):1"
[ "$(grep -F "Connect target device(" "$results/editor.log")" = "Connect target device(input: $port, output: $port)." ] ||
  fail "the editor did not connect cable 2 alone: $(grep -F "Connect target device(" "$results/editor.log" | tr '\n' ';')"
mirel_info 2
other_untouched other4 "(four cables, the Mirel asked by identity)"
say "four cables: the Mirel found by identity on cable 2, the other device untouched"

# What is sent to the other device does reach its side.
raw_exchange "Synth MIDI 2" "F0 7E 7F 06 01 F7" 1 >/dev/null
heard_on_purpose() { gadget_heard other4 | grep -q "System exclusive"; }
wait_for 50 heard_on_purpose || fail "a message sent to the other device on purpose was not seen on its side"

pass "the other maker's device got nothing, with three cables and with four; the Mirel initialized both times"
