#!/usr/bin/env bash
# Fifty times in a row the cable out and back in while the editor runs: each time it
# asks the device who it is on the new ports and initializes it again, and its memory
# does not grow from one reconnection to the next.
source "$(dirname "$0")/../lib.sh"

cycles=50
warm_up=5

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax
editor_start
editor_initialized 1

identity_requests() { sim_received_count mirel "F0 7E 00 06 01 F7"; }
echo "cycle rss_kb pss_kb" >"$results/memory.txt"
for cycle in $(seq "$cycles"); do
  asked=$(identity_requests)
  gadget_replug mirel 0.3 >/dev/null
  editor_initialized "$((cycle + 1))"
  [ "$(identity_requests)" -gt "$asked" ] || fail "cycle $cycle: the device was not asked who it is after the replug"
  echo "$cycle $(editor_memory)" >>"$results/memory.txt"
  say "cycle $cycle: initialized again; editor RSS and PSS $(editor_memory) kB"
done
[ "$(editor_log_count "Lost connection with connected device.")" = "$cycles" ] ||
  fail "the editor noticed $(editor_log_count "Lost connection with connected device.") losses, not $cycles"

# The growth from the end of the warm-up (the first reconnections load what a
# connection needs once: the ports' code, Qt's caches) to the last cycle, and the
# largest step of one cycle. A reconnection that kept what the one before left (a
# port's buffers, a subscription, the device's file names) would add at least a few
# kB every cycle, 45 cycles a few hundred kB; measured here the editor's RSS and PSS
# stayed within ±120 kB of their value after the warm-up, as the heap's pages come and
# go. So 45 cycles may add 512 kB at most (11 kB a cycle, far below what a leaked
# connection costs and above what the allocator moves by chance).
bound_kb=512
read -r growth_rss growth_pss < <(awk -v from="$warm_up" 'NR > 1 && $1 == from { r = $2; p = $3 } END { print $2 - r, $3 - p }' "$results/memory.txt")
say "growth over cycles $warm_up to $cycles: RSS $growth_rss kB, PSS $growth_pss kB (bound $bound_kb kB)"
[ "$growth_rss" -le "$bound_kb" ] || fail "the editor's RSS grew by $growth_rss kB over cycles $warm_up to $cycles"
[ "$growth_pss" -le "$bound_kb" ] || fail "the editor's PSS grew by $growth_pss kB over cycles $warm_up to $cycles"

pass "$cycles reconnections, each initialized again; RSS grew $growth_rss kB, PSS $growth_pss kB after the warm-up"
