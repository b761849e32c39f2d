#!/usr/bin/env bash
# The benchmarks on the route a real device takes on Linux (scripts/bench runs this in
# the real-kernel harness and takes its table rows): a MirelMax as a USB MIDI gadget
# with three cables, mirel-sim behind the third with 4 pads × 250 files.
# - bench_initialization_alsa: the editor's initialization on the kernel's ALSA ports,
#   against as many plain ALSA round trips over the same ports;
# - bench_plug_latency --gadget: the gadget bound to its USB port → the first identity
#   request the device receives, and the same for a replug within 300 ms.
# MIREL_BENCH_ROUNDS (default 5) plug rounds of each kind.
source "$(dirname "$0")/../lib.sh"

rounds=${MIREL_BENCH_ROUNDS:-5}
load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
card=$scratch/card
"$build/bin/bench_initialization_alsa" --make-card "$card" || fail "could not write the card"
sim_start mirel 3 --model mirelMax --files "$card"

"$build/bin/bench_initialization_alsa" >"$results/bench-initialization.txt" 2>&1 ||
  fail "bench_initialization_alsa: $(tail -n 3 "$results/bench-initialization.txt")"
"$build/bin/bench_plug_latency" --rounds "$rounds" --gadget /sys/kernel/config/usb_gadget/mirel/UDC \
  "${gadget_udc[mirel]}" --sim-log "$(sim_traffic mirel)" >"$results/bench-plug.txt" 2>&1 ||
  fail "bench_plug_latency: $(tail -n 3 "$results/bench-plug.txt")"
cat "$results/bench-initialization.txt" "$results/bench-plug.txt"
pass "kernel-route benchmarks"
