#!/usr/bin/env bash
# mirel-cli set through the kernel's USB-MIDI driver: a setting of the device, a sound
# pad's level and a MirelMax's own setting each reach the device (what the simulator
# stores), and mirel-cli get reads them back from it.
source "$(dirname "$0")/../lib.sh"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax

# key value, and the simulator's line for it once set.
changes=(
  "batteryType 2|batteryType 2"
  "pad3.level 30|soundPadLevel 2 30"
  "monitorPoint 1|monitorPoint 1"
)
sim_settings mirel >"$results/settings-before.txt"
for change in "${changes[@]}"; do
  stored=${change#*|}
  grep -qxF "$stored" "$results/settings-before.txt" && fail "the device holds \"$stored\" already: the change would show nothing"
done

for change in "${changes[@]}"; do
  read -r key value <<<"${change%|*}"
  cli --timeout 60 set "$key" "$value" >>"$results/set.txt" || fail "mirel-cli set $key $value ended with status $?"
done
sim_settings mirel >"$results/settings-after.txt"
for change in "${changes[@]}"; do
  stored=${change#*|}
  grep -qxF "$stored" "$results/settings-after.txt" || fail "the device does not hold \"$stored\": $(grep -F "${stored% *}" "$results/settings-after.txt")"
done
# Nothing else changed on the device.
changed=$(diff "$results/settings-before.txt" "$results/settings-after.txt" | grep -c '^>' || true)
[ "$changed" = "${#changes[@]}" ] || fail "$changed settings changed on the device, not ${#changes[@]}: $(diff "$results/settings-before.txt" "$results/settings-after.txt" | tr '\n' ';')"

# Read back from the device, all at once.
cli --json --timeout 60 get >"$results/get.json" || fail "mirel-cli get ended with status $?"
for change in "${changes[@]}"; do
  read -r key value <<<"${change%|*}"
  got=$(awk -v key="\"$key\"," '$1 == "\"key\":" && $2 == key { getline; getline; sub(/^ *"value": /, ""); print; exit }' "$results/get.json")
  [ "$got" = "$value" ] || fail "mirel-cli get reads $key as \"$got\", not $value"
done
[ "$(cli --timeout 60 get pad3.level)" = 30 ] || fail "mirel-cli get pad3.level does not read 30"

pass "batteryType, pad3.level and monitorPoint set on the device and read back"
