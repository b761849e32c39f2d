#!/usr/bin/env bash
# A MirelMax whose four pads hold 250 files each, with names as long as the card
# allows (255 bytes; an ASCII name of that length is the longest file name message
# the device sends), some of them beyond ASCII: accents, Japanese, emoji (surrogate
# pairs on the device's side). Through the kernel's USB-MIDI driver every name arrives
# intact: the initialization's traffic as mirel-cli monitor decodes it holds every
# file of every pad under its own name and index, and mirel-cli get reads the pads'
# assigned files by name from the editor's table of the card.
source "$(dirname "$0")/../lib.sh"

files_per_pad=250
card=/tmp/card
# Every fifth name carries one of these; the others are plain ASCII.
tags=("Café Crème à la plage" "日本語のテイク" "🥁 Drum Roll 🎹" "Ünïcödé ßtraße ñ")

# name INDEX PAD: the file name in REPLY, 255 bytes: a number that sorts as the index,
# maybe a tag, x up to the length, ".wav". Counted in bytes (LC_ALL=C), made without a
# subshell: a thousand of them.
name() {
  local index=$1 pad=$2 head LC_ALL=C
  printf -v head 'pad%d-%03d ' "$pad" "$index"
  ((index % 5 == 4)) && head+="${tags[$(((index / 5) % ${#tags[@]}))]} "
  REPLY="$head${filler:0:$((251 - ${#head}))}.wav"
}
filler=$(printf 'x%.0s' $(seq 251))

say "writing the card: 4 pads, $files_per_pad files each"
: >"$results/expected.txt"
for pad in 1 2 3 4; do
  names=()
  for ((index = 0; index < files_per_pad; index++)); do
    name "$index" "$pad"
    names+=("$REPLY")
  done
  card_add "$card" "$pad" "${names[@]}"
  # As the monitor names them: the pad counted from 1, the file from 0.
  for index in "${!names[@]}"; do echo "$pad $index ${names[$index]}" >>"$results/expected.txt"; done
done
# The device lists a pad's files sorted by their bytes: so are the names here.
sed 's/^[0-9]* [0-9]* //' "$results/expected.txt" | LC_ALL=C sort -c || fail "the names are not made in the order the device lists them"
long=$(sed 's/^[0-9]* [0-9]* //' "$results/expected.txt" | LC_ALL=C awk 'length($0) == 255 { n++ } END { print n + 0 }')
beyond=$(grep -c -P '[^\x00-\x7F]' "$results/expected.txt" || true)
say "$(wc -l <"$results/expected.txt") names, $long of them 255 bytes, $beyond beyond ASCII"
[ "$long" = $((4 * files_per_pad)) ] || fail "not every name is 255 bytes long"

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax --files "$card"
# The pads' assigned files: each a name with a tag, the last of pad 0 among them.
assigned=(249 4 9 14)
for pad in 0 1 2 3; do sim_command mirel set soundPadAssignFileName "$pad" "${assigned[$pad]}"; done

# The initialization as the editor's services do it, its traffic decoded.
QT_QPA_PLATFORM=offscreen "$build/bin/mirel-cli" --log "$results/cli-developer.log" --timeout 120 monitor \
  >"$results/monitor.txt" 2>>"$results/cli.log" &
monitor=$!
pids+=("$monitor")
# The keep-alive follows the initialization.
initialized() { grep -qx " *F0 52 00 00 31 0B F7" "$results/monitor.txt"; }
wait_for 1200 initialized || fail "the monitored initialization did not reach the keep-alive within 120 s"
kill "$monitor"
wait "$monitor" || true
sed -n 's/^ *[0-9.]* *in   patch data fileName pad \([0-9]*\): file \([0-9]*\) "\(.*\)"$/\1 \2 \3/p' \
  "$results/monitor.txt" >"$results/received.txt"
if ! cmp -s "$results/expected.txt" "$results/received.txt"; then
  diff "$results/expected.txt" "$results/received.txt" >"$results/names.diff" || true
  fail "$(grep -c '^<' "$results/names.diff") of the $(wc -l <"$results/expected.txt") names differ from the card's" \
    "(received: $(wc -l <"$results/received.txt")), first: $(grep -m 2 '^[<>]' "$results/names.diff" | cut -c 1-100 | tr '\n' ';')"
fi
say "all $(wc -l <"$results/received.txt") names received intact"

# The editor's table of the card, by the pads' assigned files.
cli --json --timeout 120 get >"$results/get.json" || fail "mirel-cli get ended with status $?"
for pad in 0 1 2 3; do
  want=$(awk -v pad="$((pad + 1))" -v i="${assigned[$pad]}" '$1 == pad && $2 == i { sub(/^[0-9]+ [0-9]+ /, ""); print }' "$results/expected.txt")
  got=$(awk -v key="\"pad$((pad + 1)).file\"," '$1 == "\"key\":" && $2 == key { getline; getline; sub(/^ *"value": "/, ""); sub(/"$/, ""); print; exit }' "$results/get.json")
  [ "$got" = "$want" ] || fail "mirel-cli get reads pad$((pad + 1)).file as \"$got\", not \"$want\""
done

pass "4 × $files_per_pad names of 255 bytes, ASCII and beyond, received intact; the pads' files named so"
