#!/usr/bin/env bash
# A sound from this computer put on pad 2 as the user does it, on the real kernel's
# route: the gadget is the device's MIDI ports and its removable card reader, whose
# medium mirel-sim's FAT card image becomes in file transfer mode; udev and udisks2 run
# as on a desktop. Twice in one boot:
#   1. a 44.1 kHz FLAC dropped on pad 2's row of the editor's window, while a desktop
#      automounter mounts the card as soon as it shows;
#   2. a 96 kHz WAV through mirel-cli add-file, with nobody mounting the card (the
#      editor's side mounts it through udisks2).
# Each time the card image holds a 48 kHz WAV of the same length afterwards, the device
# lists it on pad 2 and has it assigned, plays it when pad 2 is held, and never asked
# its resample question; the card is no longer mounted and the mode is left.
source "$(dirname "$0")/../lib.sh"

image=$scratch/card.img
tool=$build/bin/sound_tool

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_card_reader mirel
udisks_start
mkfs.fat -C -n MIRELCARD "$image" 65536 >/dev/null || fail "mkfs.fat"
MTOOLS_SKIP_CHECK=1 mmd -i "$image" ::SOUND_PAD ::SOUND_PAD/PAD1 ::SOUND_PAD/PAD2 ::SOUND_PAD/PAD3 ::SOUND_PAD/PAD4 ||
  fail "mmd"
gadget_plug mirel
sim_start mirel 3 --card-image "$image" --card-lun "$(gadget_card_lun mirel)"

# sound_on_card NAME SOURCE_RATE SOURCE_FRAMES BITS CHANNELS: the card holds
# SOUND_PAD/PAD2/NAME as a 48 kHz WAV of BITS and CHANNELS, as long as the source
# (within one frame of the resampler's rounding); read with mtools and libsndfile, apart
# from the editor and the simulator.
sound_on_card() {
  local name=$1 rate=$2 frames=$3 bits=$4 channels=$5 copy=$scratch/copied.wav
  rm -f "$copy"
  MTOOLS_SKIP_CHECK=1 mcopy -n -i "$image" "::SOUND_PAD/PAD2/$name" "$copy" || fail "no SOUND_PAD/PAD2/$name on the card"
  local got want_frames
  got=$("$tool" describe "$copy") || fail "$name on the card is no sound libsndfile reads"
  want_frames=$(((frames * 48000 + rate / 2) / rate))
  read -r got_rate got_bits got_channels got_frames <<<"$got"
  [ "$got_rate $got_bits $got_channels" = "48000 $bits $channels" ] ||
    fail "$name on the card is $got_rate Hz, $got_bits bits, $got_channels channels: not 48000 Hz, $bits bits, $channels"
  local off=$((got_frames - want_frames))
  [ "${off#-}" -le 1 ] || fail "$name on the card has $got_frames frames, not $want_frames (the source's length at 48 kHz)"
  say "on the card: $name, 48000 Hz, $bits bits, $channels channels, $got_frames frames"
}

# device_has NAME: the device lists NAME on pad 2 as a 48 kHz file, has it assigned,
# and waits for no answer (no resample question).
device_has() {
  local name=$1 status
  status=$(sim_reply mirel files 1) || fail "mirel-sim did not answer files 1 and status"
  grep -qF " $name  (48000 Hz" <<<"$status" || fail "the device does not list $name at 48 kHz on pad 2: $status"
  grep -qF "pad 1: $name," <<<"$status" || fail "pad 2 does not have $name: $status"
  grep -q "file transfer mode" <<<"$status" && fail "the device is still in file transfer mode: $status"
  grep -q "waiting for the answer" <<<"$status" && fail "the device asked a question: $status"
  [ -z "$(gadget_disk mirel)" ] || ! grep -q "^$(gadget_disk mirel)" /proc/mounts || fail "the card is still mounted"
  say "the device lists $name on pad 2, has it assigned, asked nothing"
}
# How often the device told that pad 2 started playing (its pad state report in the
# traffic log), and whether it has told so more often than $1 times.
plays() { grep -c '"dir":"out","bytes":"F0 52 00 00 45 03 01 01 F7"' "$(sim_traffic mirel)" || true; }
played_since() { [ "$(plays)" -gt "$1" ]; }
_gone() { ! kill -0 "$1" 2>/dev/null; }

# 1. From the window, the desktop mounting the card.
"$tool" make "$scratch/Snare 44k.flac" 44100 16 2 66150 || fail "no FLAC made"
automounter_start
release=$scratch/release-pad
before=$(plays)
"$build/bin/add_file_window" 2 "$scratch/Snare 44k.flac" "$release" >"$results/window.log" 2>"$results/editor.log" &
window=$!
pids+=($!)
wait_for 3000 grep -q "^holding: \|^failed: " "$results/window.log" || fail "the window's addition did not end within 300 s"
grep -q "^added: " "$results/window.log" || fail "the window did not add the file: $(grep '^failed: ' "$results/window.log")"
grep -q "^question: " "$results/window.log" && fail "the window showed a question: $(grep '^question: ' "$results/window.log")"
wait_for 300 played_since "$before" || fail "pad 2 did not play when its button was held"
touch "$release"
wait_for 600 _gone "$window" || fail "the window's driver did not end within 60 s of letting go of the pad"
wait "$window" || fail "the window's driver ended with status $?"
say "the window's driver ended"
automounter_stop
grep -q "automounter: Mounted " "$results/automounter.log" || fail "the desktop's automounter did not mount the card"
sound_on_card "Snare 44k.wav" 44100 66150 16 2
device_has "Snare 44k.wav"

# 2. From mirel-cli, nobody mounting the card.
"$tool" make "$scratch/Clap 96k.wav" 96000 24 1 76800 || fail "no WAV made"
cli --json --timeout 60 add-file 2 "$scratch/Clap 96k.wav" >"$results/add-file.json" || fail "mirel-cli add-file ended with status $?"
grep -q '"file": "Clap 96k.wav"' "$results/add-file.json" || fail "mirel-cli's result names no Clap 96k.wav: $(cat "$results/add-file.json")"
grep -q '"added": true' "$results/add-file.json" || fail "mirel-cli did not add the file: $(cat "$results/add-file.json")"
[ "$(grep -c "automounter: " "$results/automounter.log")" = 1 ] || fail "the automounter ran in the second round"
[ "$(grep -c "Mounted /dev/sd" "$results/udisks.log")" = 2 ] || fail "mirel-cli did not mount the card through udisks2"
sound_on_card "Clap 96k.wav" 96000 76800 24 1
device_has "Clap 96k.wav"
before=$(plays)
sim_command mirel press 1
wait_for 300 played_since "$before" || fail "pad 2 did not play its new file when pressed on the device"
sim_command mirel release 1

pass "a FLAC from the window (the desktop mounted the card) and a WAV from mirel-cli (nobody did) on pad 2 as 48 kHz WAVs, listed, assigned and played without a question"
