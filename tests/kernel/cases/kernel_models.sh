#!/usr/bin/env bash
# Both models as Linux shows them, on the third of three cables: a Mirel with firmware
# 0111 (the oldest the editor takes), then a MirelMax in its place. mirel-cli finds each
# on "Mirel:Mirel MIDI 3", initializes it and names its model, firmware and ports.
source "$(dirname "$0")/../lib.sh"

load_modules
# One USB port, two devices plugged into it one after the other; the product is
# "Mirel" for both, so the kernel names both alike.
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_create mirelmax --product Mirel --manufacturer Maker --cables 3 --pid 0x0105

# info_shows NAME MODEL FIRMWARE: mirel-cli info on the device behind gadget NAME.
info_shows() {
  local name=$1 model=$2 firmware=$3 client ports
  client=$(card_client "$(gadget_host_card "$name")")
  ports="Mirel:Mirel MIDI 3 $client:2 / Mirel:Mirel MIDI 3 $client:2"
  cli --timeout 60 info >"$results/info-$name.txt" || fail "mirel-cli info on the $model ended with status $?"
  grep -qxF "Model:     $model" "$results/info-$name.txt" || fail "info does not name the $model: $(cat "$results/info-$name.txt")"
  grep -qxF "Firmware:  $firmware" "$results/info-$name.txt" || fail "info does not show firmware $firmware: $(cat "$results/info-$name.txt")"
  grep -qxF "Ports:     $ports" "$results/info-$name.txt" || fail "info does not show the ports $ports: $(cat "$results/info-$name.txt")"
  # Found by its ports' names, not by asking them who they are.
  [ "$(grep -c "Ask target device identity" "$results/cli-developer.log")" = 0 ] ||
    fail "mirel-cli asked the ports who they are: the third cable's name was not enough"
  # Initialized: the keep-alive that follows the initialization reached the device.
  [ "$(sim_received_count "$name" "F0 52 00 00 31 0B F7")" -ge 1 ] || fail "the $model never got the keep-alive"
  say "$model: $(tr '\n' ';' <"$results/info-$name.txt")"
}

gadget_plug mirel
sim_start mirel 3 --model mirel --firmware 0111
info_shows mirel Mirel 1.11
gadget_unplug mirel

gadget_plug mirelmax
sim_start mirelmax 3 --model mirelMax
info_shows mirelmax MirelMax 1.00
# The Mirel, unplugged, heard nothing more.
[ "$(sim_received_count mirel "F0 7E 00 06 01 F7")" = 1 ] || fail "the unplugged Mirel got another identity request"

pass "Mirel 1.11 and MirelMax 1.00 found on Mirel:Mirel MIDI 3 and initialized"
