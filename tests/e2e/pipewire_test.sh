#!/usr/bin/env bash
# The editor finds and initializes the simulated device with PipeWire as the MIDI
# server, as most Linux desktops run it: pipewire and wireplumber started headless
# under a private runtime folder and session bus, mirel-sim and mirel-editor (offscreen)
# as JACK clients through PipeWire's JACK library (pw-jack). Asserts on mirel-sim's
# traffic log: the identity request, the global setting dump request, and keep-alives;
# then, after a replug within 300 ms, a new identity request.
#   pipewire_test.sh <build dir>
set -euo pipefail
build=$1
for program in pipewire wireplumber pw-jack dbus-daemon; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is not installed (scripts/setup)" >&2; exit 1; }
done
runtime=$(mktemp -d /tmp/mirel-pipewire.XXXXXX)
chmod 700 "$runtime"
scratch=$runtime
# shellcheck source=../support/shell/background.sh
source "$(dirname "$0")/../support/shell/background.sh"

export XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_DISPLAY
dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --nopidfile >"$runtime/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
wait_for 50 test -S "$runtime/bus" || fail "no session bus"
pipewire >"$runtime/pipewire.log" 2>&1 &
pids+=($!)
wait_for 50 test -S "$runtime/pipewire-0" || fail "pipewire did not start"
wireplumber >"$runtime/wireplumber.log" 2>&1 &
pids+=($!)

traffic=$runtime/traffic.jsonl
# Then the cable out and back within 300 ms, once the device is surely initialized: too
# quick for a count of the ports, only PipeWire's news of them shows it.
printf '@12000 unplug\n+300 replug\n' >"$runtime/script.txt"
pw-jack "$build/bin/mirel-sim" --midi jack --model mirelMax --no-stdin --log "$traffic" --script "$runtime/script.txt" \
  </dev/null >"$runtime/mirel-sim.log" 2>&1 &
pids+=($!)
wait_for 100 grep -q " on JACK" "$runtime/mirel-sim.log" || fail "mirel-sim did not start on PipeWire's JACK"

QT_QPA_PLATFORM=offscreen pw-jack "$build/bin/mirel-editor" >"$runtime/mirel-editor.log" 2>&1 &
pids+=($!)
keep_alives() { [ "$(grep -c '"dir":"in","bytes":"F0 52 00 00 31 0B F7"' "$traffic")" -ge 3 ]; }
wait_for 300 keep_alives || fail "no keep-alives within 30 s: the editor did not initialize the device"
grep -q '"dir":"in","bytes":"F0 7E 00 06 01 F7"' "$traffic" || fail "no identity request"
grep -q '"dir":"in","bytes":"F0 52 00 00 2B F7"' "$traffic" || fail "no global setting dump request"
grep -q "DeviceKeepAliveService: isEnabled = true" "$runtime/mirel-editor.log" || fail "the keep-alive never started"
identity_after_replug() { sed -n '/"event":"ports-back"/,$p' "$traffic" | grep -q '"dir":"in","bytes":"F0 7E 00 06 01 F7"'; }
wait_for 300 identity_after_replug || fail "the device unplugged and plugged in again within 300 ms was not initialized anew"
grep -q "Lost connection with connected device." "$runtime/mirel-editor.log" || fail "the editor did not see the ports go"
echo "ok: initialized on PipeWire $(pipewire --version | sed -n 's/.*libpipewire \([0-9.]*\).*/\1/p' | head -1)"
