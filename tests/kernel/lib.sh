# shellcheck shell=bash
# The real-kernel cases' library, sourced by every case inside the virtual machine
# (README.md lists it). run-case sets MIREL_BUILD (the build folder), MIREL_RESULTS
# (this case's results folder, on the host as well), MIREL_KERNEL and
# MIREL_KERNEL_VERSION (the unpacked kernel the guest runs). Every program a case
# starts in the background is stopped when the case ends; every log lands in the
# results folder.
set -euo pipefail

build=$MIREL_BUILD
results=$MIREL_RESULTS
scratch=/tmp/mirel-kernel  # the guest's own tmpfs: fifos and runtime folders
mkdir -p "$scratch"
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

pids=()
declare -A gadget_udc=() gadget_address=() sim_pid=() sim_input=()

stop_started() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null || true; done
}
trap stop_started EXIT

# pause SECONDS: waits without starting a process (read's time-out on a fifo nobody
# writes), so that short waits are as long as asked.
mkfifo "$scratch/pause" 2>/dev/null || true
exec {_pause_fd}<>"$scratch/pause"
pause() { read -r -t "$1" -u "$_pause_fd" _ || true; }

# Seconds since the guest booted: every line the harness says starts with it.
uptime_s() { cut -d' ' -f1 /proc/uptime; }
say() { echo "[$(uptime_s)] $*"; }

# Ends the case as failed: why, then the last lines of every log in the results
# (but the console's, which this is written to).
fail() {
  say "FAIL: $*" >&2
  local log
  for log in "$results"/*.log; do
    [ -f "$log" ] && [ "${log##*/}" != console.log ] || continue
    echo "--- $log (last lines)" >&2
    tail -n 20 "$log" >&2 || true
  done
  exit 1
}

# Ends the case as passed.
pass() {
  say "PASS: ${1:-all checks held}"
  exit 0
}

# Waits up to $1 tenths of a second for the command after it to succeed; its status.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}

# modprobe from the unpacked kernel (the host's root has no modules of it).
kernel_module() { /sbin/modprobe -d "$MIREL_KERNEL" -S "$MIREL_KERNEL_VERSION" "$@"; }

# load_modules [--udcs N]: the ALSA sequencer and its MIDI bridge, the USB audio
# driver that binds the gadget as real hardware would be, the USB gadget framework
# with its MIDI function, and N (default 1) gadget ports dummy_udc.0 … on dummy_hcd;
# configfs mounted.
load_modules() {
  local udcs=1
  [ "${1:-}" = --udcs ] && udcs=$2
  local module
  for module in snd-seq snd-seq-midi snd-usb-audio libcomposite usb_f_midi; do
    kernel_module "$module" || fail "modprobe $module"
  done
  kernel_module dummy_hcd num="$udcs" || fail "modprobe dummy_hcd num=$udcs"
  mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config
  wait_for 50 test -e /dev/snd/seq || fail "no /dev/snd/seq"
  stock_buffer_bytes=$(cat /sys/module/snd_seq_midi/parameters/output_buffer_size)
}

# The kernel's MIDI bridge (snd-seq-midi) opens a card's raw MIDI buffers when a port
# is first connected, at the module's sizes of that moment (4 KB). The device's side
# needs more: the bridge writes a whole message the simulator sends into its output
# buffer at once, and under software emulation its work queue lags far behind the
# emulated USB, so a dump of several KB would overflow its input buffer. So the
# gadget's side opens with 64 KB while the simulator connects, and the computer's side
# keeps the kernel's own sizes (unless it connects at that very moment: an editor that
# reconnects during a replug).
_device_buffers() {
  local bytes=$stock_buffer_bytes
  [ "$1" = on ] && bytes=65536
  echo "$bytes" >/sys/module/snd_seq_midi/parameters/output_buffer_size
  echo "$bytes" >/sys/module/snd_seq_midi/parameters/input_buffer_size
}

# gadget_create NAME --product P --manufacturer M --cables N [--vid V] [--pid P]
#   [--udc dummy_udc.K]: a USB MIDI gadget with N cables in each direction, not yet
# plugged. NAME is up to 9 letters or digits; the gadget's own sound card, whose
# client sim_start connects to, gets the id NAMEgadget.
gadget_create() {
  local name=$1
  shift
  [[ $name =~ ^[a-z0-9]{1,9}$ ]] || fail "gadget_create: the name $name is not 1 to 9 letters or digits"
  local product=Mirel manufacturer=Maker cables=1 vid=0x1d6b pid=0x0104 udc=dummy_udc.0
  while [ $# -gt 0 ]; do
    case $1 in
      --product) product=$2 ;;
      --manufacturer) manufacturer=$2 ;;
      --cables) cables=$2 ;;
      --vid) vid=$2 ;;
      --pid) pid=$2 ;;
      --udc) udc=$2 ;;
      *) fail "gadget_create: unknown option $1" ;;
    esac
    shift 2
  done
  local g=/sys/kernel/config/usb_gadget/$name
  mkdir "$g"
  echo "$vid" >"$g/idVendor"
  echo "$pid" >"$g/idProduct"
  mkdir "$g/strings/0x409"
  echo "$product" >"$g/strings/0x409/product"
  echo "$manufacturer" >"$g/strings/0x409/manufacturer"
  mkdir "$g/configs/c.1"
  mkdir "$g/functions/midi.usb0"
  echo "$cables" >"$g/functions/midi.usb0/in_ports"
  echo "$cables" >"$g/functions/midi.usb0/out_ports"
  echo "${name}gadget" >"$g/functions/midi.usb0/id"
  ln -s "$g/functions/midi.usb0" "$g/configs/c.1/"
  gadget_udc[$name]=$udc
  say "gadget $name: $manufacturer $product, $cables cables, $vid:$pid on $udc"
}

# The host-side card number of a plugged gadget (the card snd-usb-audio made for it),
# found by the USB bus the gadget's UDC is wired to; nothing while there is none.
gadget_host_card() {
  local bus=usb-dummy_hcd.${gadget_udc[$1]#dummy_udc.}-1,
  awk -v at="$bus" '/^ *[0-9]+ \[/ { card = $1 } index($0, at) { print card }' /proc/asound/cards
}

# The sequencer client of the card numbered $1 is there with its ports.
card_client_ready() {
  aconnect -l 2>/dev/null | awk -v card="card=$1]" '
    /^client / { mine = index($0, card) > 0; next }
    mine && /^ +[0-9]+ / { found = 1 }
    END { exit !found }'
}

# The number of the sequencer client of the card numbered $1.
card_client() { aconnect -l | sed -n "s/^client \([0-9]*\): .*card=$1]$/\1/p"; }

# The number of the sequencer client called $1 that is a program's, not a card's
# (from the kernel's own list: aconnect leaves out clients whose ports it cannot show).
user_client() { sed -n "s/^Client  *\([0-9]*\) : \"$1\" \[User.*/\1/p" /proc/asound/seq/clients; }

# The number of the sound card whose id is $1.
gadget_card_of() { sed -n "s/^ *\([0-9]*\) \[$1 *\].*/\1/p" /proc/asound/cards; }

# The host card's USB address, "BUS/DEVICE" (/proc/asound/cardN/usbbus): the device
# number is new at every plug, so a card of the plug before is told from the new one.
_gadget_usb_address() { cat "/proc/asound/card$1/usbbus" 2>/dev/null; }
_gadget_host_ready() {
  local card address
  card=$(gadget_host_card "$1") && [ -n "$card" ] || return 1
  address=$(_gadget_usb_address "$card") && [ -n "$address" ] && [ "$address" != "${gadget_address[$1]:-}" ] || return 1
  card_client_ready "$card"
}
_gadget_own_ready() {
  local card
  card=$(gadget_card_of "${1}gadget") && [ -n "$card" ] && card_client_ready "$card"
}
_sim_connected_more() { [ "$(sim_log_count "$1" "mirel-sim: connected to ")" -gt "$2" ]; }
_gadget_gone() { [ -z "$(gadget_host_card "$1")" ] && [ -z "$(gadget_card_of "${1}gadget")" ]; }

# gadget_plug NAME: the gadget bound to its USB port, the cable in. Returns once both
# sides' sequencer clients are there, the computer's (the kernel's USB-MIDI driver,
# for a device it had not seen before this plug) and the gadget's own, and a simulator
# behind the gadget has connected to it again.
gadget_plug() {
  local name=$1
  local connections=
  [ -n "${sim_pid[$name]:-}" ] && connections=$(sim_log_count "$name" "mirel-sim: connected to ")
  _device_buffers on
  echo "${gadget_udc[$name]}" >"/sys/kernel/config/usb_gadget/$name/UDC"
  wait_for 100 _gadget_host_ready "$name" || fail "gadget $name: no new sound card on the computer's side within 10 s"
  gadget_address[$name]=$(_gadget_usb_address "$(gadget_host_card "$name")")
  wait_for 100 _gadget_own_ready "$name" || fail "gadget $name: no sound card of its own within 10 s"
  if [ -n "$connections" ]; then
    wait_for 100 _sim_connected_more "$name" "$connections" || fail "mirel-sim did not connect to gadget $name again"
  fi
  _device_buffers off
  say "gadget $name plugged: card $(gadget_host_card "$name") on the computer's side"
}

# gadget_unplug NAME: the gadget unbound from its USB port, the device gone (its own
# card too). Returns once both sound cards have gone.
gadget_unplug() {
  local name=$1
  echo "" >"/sys/kernel/config/usb_gadget/$name/UDC"
  wait_for 100 _gadget_gone "$name" || fail "gadget $name: its sound cards are still there 10 s after the unplug"
  say "gadget $name unplugged"
}

# gadget_replug NAME SECONDS: the cable out for SECONDS (such as 0.3) and back in: the
# computer's USB port the gadget is on is switched off and on again (its "disable"),
# so the computer sees the device leave and, SECONDS later, a new one arrive, which
# it enumerates anew. The device keeps running meanwhile, as one on its own power
# does: the gadget's own card, and a simulator behind it, stay. Returns once the
# computer's new sequencer client is there; says how long the cable was out.
gadget_replug() {
  local name=$1 out=$2 card port pulled
  card=$(gadget_host_card "$name")
  [ -n "$card" ] || fail "gadget_replug: gadget $name is not plugged"
  port=$(readlink -f "/sys/class/sound/card$card/device/../port")
  [ -f "$port/disable" ] || fail "gadget_replug: no USB port found for gadget $name ($port)"
  echo 1 >"$port/disable"
  pulled=$EPOCHREALTIME
  pause "$out"
  echo 0 >"$port/disable"
  say "gadget $name out for $(_seconds_since "$pulled") s"
  wait_for 100 _gadget_host_ready "$name" || fail "gadget $name: the computer did not find it again within 10 s"
  gadget_address[$name]=$(_gadget_usb_address "$(gadget_host_card "$name")")
  say "gadget $name back: card $(gadget_host_card "$name") on the computer's side"
}
# Seconds from the time $1 (of EPOCHREALTIME) to $2 (by default now), as 0.00.
_seconds_since() { awk -v from="$1" -v to="${2:-$EPOCHREALTIME}" 'BEGIN { printf "%.2f", to - from }'; }

# gadget_listen NAME: from now on, records everything the computer sends to gadget
# NAME (an ALSA reader, aseqdump, on every port of the gadget's own card, as a device
# behind it would read), in listen-NAME.log; returns once it reads. Again after each
# plug: the reader goes with the gadget's card.
gadget_listen() {
  local name=$1 card client ports
  card=$(gadget_card_of "${name}gadget")
  [ -n "$card" ] || fail "gadget_listen: gadget $name is not plugged"
  client=$(card_client "$card")
  ports=$(aconnect -l | awk -v c="$client" '
    /^client / { mine = $2 == c ":"; next }
    mine && /^ +[0-9]+ / { printf "%s%s:%s", sep, c, $1; sep = "," }')
  aseqdump -p "$ports" >>"$results/listen-$name.log" 2>&1 &
  pids+=($!)
  wait_for 50 _gadget_listened "$client" || fail "gadget_listen: aseqdump does not read gadget $name ($ports)"
  say "listening to what reaches gadget $name ($ports)"
}
# The reader's client is connected to the gadget's client.
_gadget_listened() {
  aconnect -l | awk -v c="$1" '
    /^client / { mine = $0 ~ /aseqdump/; next }
    mine && /Connected From: / && index($0, c ":") { found = 1 }
    END { exit !found }'
}

# What reached gadget NAME since gadget_listen: aseqdump's lines of events, empty
# when nothing did (the sequencer's own news, from its client 0, do not count).
gadget_heard() { grep -E '^ *[0-9]+:[0-9]+ ' "$results/listen-$1.log" | grep -vE '^ *0:[0-9]+ ' || true; }

# card_add DIR PAD NAME…: WAV files called NAME… in pad PAD's folder (1 to 4) of the SD
# card folder DIR (DIR/SOUND_PAD/PAD<PAD>, for mirel-sim --files DIR), each a 48 kHz
# 24-bit stereo file of a little silence. Written by the shell itself, a thousand
# files in a moment; put DIR under /tmp, the guest's own memory.
card_add() {
  local folder=$1/SOUND_PAD/PAD$2 file
  shift 2
  mkdir -p "$folder"
  # shellcheck disable=SC2059  # the format is the file's bytes, escapes and all
  for file in "$@"; do printf "$_wav_format" >"$folder/$file"; done
}
# RIFF header, "fmt " chunk (PCM, 2 channels, 48000 Hz, 288000 bytes/s, 6-byte frames,
# 24 bits), a "data" chunk of 600 zero bytes: printf's escapes, as bytes hold zeros.
_wav_format='RIFF\x7c\x02\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x80\xbb\x00\x00\x00\x65\x04\x00\x06\x00\x18\x00data\x58\x02\x00\x00'
_wav_format+=$(printf '\\x00%.0s' $(seq 600))

# The log of the simulator behind gadget NAME: its standard error, and its traffic log.
sim_log() { echo "$results/sim-$1.log"; }
sim_traffic() { echo "$results/sim-$1.jsonl"; }

# sim_start NAME CABLE [mirel-sim options]: mirel-sim behind cable CABLE (from 1) of
# gadget NAME, through --midi alsa --connect, with its commands read from sim_command.
# Returns once it runs, and when the gadget is plugged once it is connected.
sim_start() {
  local name=$1 cable=$2
  shift 2
  local input=$scratch/sim-$name.in log
  log=$(sim_log "$name")
  mkfifo "$input"
  _device_buffers on
  "$build/bin/mirel-sim" --midi alsa --connect "${name}gadget:$((cable - 1))" --log "$(sim_traffic "$name")" "$@" \
    <"$input" >"$log" 2>&1 &
  sim_pid[$name]=$!
  pids+=($!)
  local fd
  exec {fd}>"$input"  # held open, so the simulator never reads the end of its input
  sim_input[$name]=$fd
  wait_for 100 grep -q "mirel-sim: .* on ALSA: " "$log" || fail "mirel-sim behind gadget $name did not start"
  if [ -n "$(gadget_card_of "${name}gadget")" ]; then
    wait_for 100 grep -q "mirel-sim: connected to " "$log" || fail "mirel-sim did not connect to gadget $name"
  fi
  _device_buffers off
  say "mirel-sim behind cable $cable of gadget $name: $(grep -m1 ' on ALSA: ' "$log")"
}

# sim_command NAME COMMAND…: one command line to the simulator (see mirel-sim --help),
# for a command it answers "ok"; returns once it has, and fails when it refuses.
sim_command() {
  local name=$1 log before last
  shift
  log=$(sim_log "$name")
  before=$(_sim_answers "$log")
  echo "$*" >&"${sim_input[$name]}"
  wait_for 50 _sim_answered "$log" "$before" || fail "mirel-sim did not answer the command $*"
  last=$(grep -E '^(ok|error: )' "$log" | tail -1)
  [ "$last" = ok ] || fail "mirel-sim refused the command $*: $last"
}
_sim_answers() { grep -cE '^(ok|error: )' "$1" || true; }
_sim_answered() { [ "$(_sim_answers "$1")" -gt "$2" ]; }

# How many lines of the simulator's log hold PATTERN (grep -c).
sim_log_count() { grep -c -- "$2" "$(sim_log "$1")" || true; }

# sim_settings NAME [SETTING]: what the simulator stores (its settings command), one
# setting a line as the arguments of the set command that sets it ("batteryType 2",
# "soundPadLevel 1 30"), without the closing "end of settings"; fails when it does
# not answer.
sim_settings() {
  local name=$1 log lines ends
  shift
  log=$(sim_log "$name")
  lines=$(wc -l <"$log")
  ends=$(sim_log_count "$name" "^end of settings$")
  echo "settings $*" >&"${sim_input[$name]}"
  wait_for 50 _sim_settings_done "$name" "$ends" || fail "mirel-sim did not list its settings: $(tail -n 1 "$log")"
  # Its own lines (mirel-sim: …) may come between those of the list.
  tail -n +"$((lines + 1))" "$log" | sed -n '/^mirel-sim: /d; /^end of settings$/q; p'
}
_sim_settings_done() { [ "$(sim_log_count "$1" "^end of settings$")" -gt "$2" ]; }

# The traffic log's lines of what went in to (in) or out of (out) the simulator behind
# gadget NAME, as the bytes in hex, one message a line: sim_messages NAME in|out.
sim_messages() { sed -n "s/.*\"dir\":\"$2\",\"bytes\":\"\([^\"]*\)\".*/\1/p" "$(sim_traffic "$1")"; }

# How many times the simulator behind gadget NAME received exactly the bytes HEX.
sim_received_count() { grep -cF -- "\"dir\":\"in\",\"bytes\":\"$2\"" "$(sim_traffic "$1")" || true; }

# mirel-cli with its developer log and standard error appended to the results;
# prints what it prints on standard output, returns its status.
cli() {
  QT_QPA_PLATFORM=offscreen "$build/bin/mirel-cli" --log "$results/cli-developer.log" "$@" 2>>"$results/cli.log"
}

# editor_start [options]: the real mirel-editor, offscreen, in the background, its log
# in editor.log and its process id in editor_pid. With MIREL_EDITOR_WRAPPER set (such
# as "pw-jack"), started through that program, which execs the editor.
editor_pid=
editor_start() {
  # shellcheck disable=SC2086  # the wrapper is a command and its words
  QT_QPA_PLATFORM=offscreen ${MIREL_EDITOR_WRAPPER:-} "$build/bin/mirel-editor" "$@" >"$results/editor.log" 2>&1 &
  editor_pid=$!
  pids+=($!)
}

# editor_stop: ends the editor editor_start started (SIGTERM, as a desktop's logout
# does), and waits for it.
editor_stop() {
  [ -n "$editor_pid" ] || fail "editor_stop: no editor runs"
  kill "$editor_pid" 2>/dev/null || true
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
}

# How many lines of the editor's log hold the text TEXT (fixed, not a pattern).
editor_log_count() { grep -cF -- "$1" "$results/editor.log" || true; }

# editor_initialized N: waits up to 60 s until the editor has said N times that the
# device is initialized (its keep-alive enabled); fails saying so otherwise.
_editor_initialized_times() { [ "$(editor_log_count "DeviceKeepAliveService: isEnabled = true")" -ge "$1" ]; }
editor_initialized() {
  wait_for 600 _editor_initialized_times "$1" ||
    fail "the editor did not initialize the device (time $1) within 60 s"
}

# The editor's memory in kB, on one line: its resident set (VmRSS), its proportional
# share (Pss, which splits the shared libraries among the processes that map them) and
# its address space (VmSize): "RSS PSS SIZE".
editor_memory() {
  # Read by the shell itself: no process of its own to share the editor's pages.
  local key value rest rss= pss= size=
  while read -r key value rest; do
    case $key in
      VmRSS:) rss=$value ;;
      VmSize:) size=$value ;;
    esac
  done <"/proc/$editor_pid/status"
  while read -r key value rest; do [ "$key" = Pss: ] && pss=$value; done <"/proc/$editor_pid/smaps_rollup"
  echo "$rss $pss $size"
}

# pipewire_start: PipeWire and WirePlumber headless under a private runtime folder and
# session bus, as on a desktop; their logs in pipewire.log and wireplumber.log.
pipewire_start() {
  dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile \
    >"$results/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
  wait_for 50 test -S "$XDG_RUNTIME_DIR/bus" || fail "no session bus"
  pipewire >"$results/pipewire.log" 2>&1 &
  pids+=($!)
  wait_for 100 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "pipewire did not start"
  wireplumber >"$results/wireplumber.log" 2>&1 &
  pids+=($!)
}

# raw_exchange PORT_NAME HEX QUIET_S: sends the bytes HEX ("F0 7E 7F 06 01 F7") to
# the computer's raw MIDI port the kernel named PORT_NAME ("Mirel MIDI 3") and prints
# in hex, on one line, what comes back until the port has been quiet for QUIET_S
# seconds (raw_midi_exchange.cpp).
raw_exchange() {
  "$build/bin/raw_midi_exchange" "$1" "$2" "$(($3 * 1000))" 2>>"$results/raw-midi.log" ||
    fail "raw MIDI exchange with $1: $(tail -n 1 "$results/raw-midi.log")"
}

# listed_ports FILE inputs|outputs: the port names in that list of FILE, what
# `mirel-cli --json ports` printed, one a line.
listed_ports() {
  awk -v list="\"$2\":" '
    $1 == list { inside = 1; next }
    inside && /^  \]/ { inside = 0 }
    inside && $1 == "\"name\":" { sub(/^ *"name": "/, ""); sub(/",?$/, ""); print }' "$1"
}

# gadget_card_reader NAME: gadget NAME is also a removable USB card reader, as the
# device is in file transfer mode: the kernel's mass-storage function with one LUN and
# no medium (mirel-sim --card-lun puts its card image there), before gadget_plug. The
# computer's side gets usb-storage, the disk driver and vfat with the character sets a
# desktop mounts FAT with; its removable disks are polled for a new medium every
# 500 ms (the block module's default, as udisks2 sets each disk's on a desktop: a
# medium written into the LUN is not seen until someone polls).
gadget_card_reader() {
  local name=$1 g=/sys/kernel/config/usb_gadget/$1 module
  for module in usb_f_mass_storage usb-storage sd_mod vfat nls_cp437 nls_utf8 nls_iso8859-1 nls_ascii; do
    kernel_module "$module" || fail "modprobe $module"
  done
  echo 500 >/sys/module/block/parameters/events_dfl_poll_msecs || fail "the block module has no events_dfl_poll_msecs"
  mkdir "$g/functions/mass_storage.0"
  echo 1 >"$g/functions/mass_storage.0/lun.0/removable"
  ln -s "$g/functions/mass_storage.0" "$g/configs/c.1/"
  say "gadget $name: a removable card reader too, no medium"
}

# The LUN folder of gadget NAME's card reader (mirel-sim --card-lun).
gadget_card_lun() { echo "/sys/kernel/config/usb_gadget/$1/functions/mass_storage.0/lun.0"; }

# The computer's disk (/dev/sdX) of gadget NAME's card reader, found below the USB
# device of the gadget's sound card in sysfs; nothing while there is none.
gadget_disk() {
  local card usb block
  card=$(gadget_host_card "$1")
  [ -n "$card" ] || return 0
  usb=$(readlink -f "/sys/class/sound/card$card/device/..")
  for block in /sys/block/sd*; do
    [ -e "$block" ] || continue
    case $(readlink -f "$block") in "$usb"/*) echo "/dev/${block##*/}" ;; esac
  done
}

# udisks_start: the desktop's disk service in the guest: udev (systemd-udevd, which
# names and probes the disks), a system bus of the guest's own and udisksd on it, with
# /media on a tmpfs for its mounts. As root no polkit agent is asked. Logs in udevd.log,
# system-bus.log and udisks.log.
udisks_start() {
  export SYSTEMD_IGNORE_CHROOT=1  # udevd runs in the chroot of the guest's init
  mkdir -p /run/udev
  /lib/systemd/systemd-udevd >"$results/udevd.log" 2>&1 &
  pids+=($!)
  wait_for 100 test -S /run/udev/control || fail "systemd-udevd did not start"
  udevadm trigger --action=add
  udevadm settle -t 30 || fail "udev did not settle within 30 s"
  cat >"$scratch/system-bus.conf" <<EOC
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$scratch/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
EOC
  dbus-daemon --config-file="$scratch/system-bus.conf" --nofork --nopidfile >"$results/system-bus.log" 2>&1 &
  pids+=($!)
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/system-bus
  wait_for 50 test -S "$scratch/system-bus" || fail "no system bus"
  mountpoint -q /media || mount -t tmpfs tmpfs /media
  /usr/libexec/udisks2/udisksd >"$results/udisks.log" 2>&1 &
  pids+=($!)
  wait_for 200 udisksctl status >/dev/null 2>&1 || fail "udisksd did not start"
  say "udev and udisks2 up"
}

# automounter_start: a stand-in for the desktop's automounter: each time a removable
# disk gets a medium with a FAT file system, it is mounted once through udisks2
# (udisksctl mount, as a desktop's file manager does), and not again until the medium
# has gone. What it did is in automounter.log. automounter_stop ends it (within 10 s:
# each call to udisks2 is bounded).
automounter_start() {
  rm -f "$scratch/automounter.stop"
  _automount_loop >>"$results/automounter.log" 2>&1 &
  automounter_pid=$!
  pids+=($!)
}
automounter_stop() {
  [ -n "${automounter_pid:-}" ] || return 0
  touch "$scratch/automounter.stop"
  wait "$automounter_pid" 2>/dev/null || true
  automounter_pid=
  say "automounter stopped"
}
_automount_loop() {
  local -A done_for=()
  local block disk
  while [ ! -e "$scratch/automounter.stop" ]; do
    for block in /sys/block/sd*; do
      [ -e "$block" ] || continue
      disk=/dev/${block##*/}
      if [ "$(cat "$block/size" 2>/dev/null)" = 0 ]; then
        done_for[$disk]=
      elif [ -z "${done_for[$disk]:-}" ] && timeout 10 udisksctl info -b "$disk" 2>/dev/null | grep -q 'IdType: *vfat'; then
        done_for[$disk]=1
        say "automounter: $(timeout 10 udisksctl mount --no-user-interaction -b "$disk" 2>&1)"
      fi
    done
    sleep 0.2
  done
}

# sim_reply NAME [COMMAND…]: what the simulator answers to one command (files, …) and
# then to "status", whose last line ends every reply; with no command, the status
# alone. Returns 1 (printing nothing) when no reply came within 10 s.
sim_reply() {
  local name=$1 log before ends
  shift
  log=$(sim_log "$name")
  before=$(wc -l <"$log")
  ends=$(_sim_statuses "$log")
  [ $# -gt 0 ] && echo "$*" >&"${sim_input[$name]}"
  echo status >&"${sim_input[$name]}"
  wait_for 100 _sim_status_more "$log" "$ends" || return 1
  tail -n +"$((before + 1))" "$log" | grep -v '^mirel-sim: '
}
_sim_statuses() { grep -c '^keep-alives received: ' "$1" || true; }
_sim_status_more() { [ "$(_sim_statuses "$1")" -gt "$2" ]; }
