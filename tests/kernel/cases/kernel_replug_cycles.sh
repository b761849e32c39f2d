#!/usr/bin/env bash
# Fifty times in a row the cable out and back in while the editor runs: each time it
# asks the device who it is on the new ports and initializes it again, and its memory
# does not grow from one reconnection to the next. About 3.5 s a cycle.
# Virtual machine limit: 480 s
source "$(dirname "$0")/../lib.sh"

cycles=50
warm_up=5
window=10  # cycles compared, at the start (after the warm-up) and at the end

# Transparent huge pages off: with them the kernel backs a region the editor's heap or
# a thread's stack has touched with 2 MB pages at a time, and its resident set jumps by
# 2 MB and back now and then, whatever the editor does; without them it counts the
# 4 kB pages the editor uses.
echo never >/sys/kernel/mm/transparent_hugepage/enabled

load_modules
gadget_create mirel --product Mirel --manufacturer Maker --cables 3
gadget_plug mirel
sim_start mirel 3 --model mirelMax
editor_start
editor_initialized 1

identity_requests() { sim_received_count mirel "F0 7E 00 06 01 F7"; }
echo "cycle rss_kb pss_kb size_kb" >"$results/memory.txt"
for cycle in $(seq "$cycles"); do
  asked=$(identity_requests)
  gadget_replug mirel 0.3 >/dev/null
  editor_initialized "$((cycle + 1))"
  [ "$(identity_requests)" -gt "$asked" ] || fail "cycle $cycle: the device was not asked who it is after the replug"
  # Three samples a tenth of a second apart, the most of each kept: the editor's PSS
  # dips for a moment whenever another process maps the same libraries.
  most=(0 0 0)
  for _ in 1 2 3; do
    read -r -a sample <<<"$(editor_memory)"
    for i in 0 1 2; do if ((sample[i] > most[i])); then most[i]=${sample[i]}; fi; done
    pause 0.1
  done
  memory="${most[*]}"
  echo "$cycle $memory" >>"$results/memory.txt"
  say "cycle $cycle: initialized again; editor RSS, PSS, address space: $memory kB"
done
[ "$(editor_log_count "Lost connection with connected device.")" = "$cycles" ] ||
  fail "the editor noticed $(editor_log_count "Lost connection with connected device.") losses, not $cycles"

# growth COLUMN: the least of the last $window cycles less the least of $window cycles
# after the warm-up (the first reconnections load what a connection needs once: the
# ports' code, the allocator's and Qt's caches). The least, as the editor holds a
# block of 3.5 MB now and then, for a cycle or for twenty in a row (its address space
# shows it come and go with the RSS): what it holds for good is what it holds at the
# least. So that the start is not measured with the block and the end without it
# (which would hide 3.5 MB of growth), the start's cycles are the first $window after
# the warm-up whose address space is no larger than the end's least: they hold nothing
# mapped that the end let go. Growing memory maps more, so the earliest cycles always
# qualify then; should none qualify, the $window right after the warm-up are taken.
# Prints "GROWTH FIRST-LAST" (the start's cycles).
growth() {
  awk -v col="$1" -v from="$warm_up" -v n="$window" -v last="$cycles" '
    NR > 1 { size[$1] = $4; value[$1] = $col }
    END {
      for (c = last - n + 1; c <= last; c++) {
        if (end_size == "" || size[c] < end_size) end_size = size[c]
        if (b == "" || value[c] < b) b = value[c]
      }
      taken = 0
      for (c = from + 1; c <= last - n && taken < n; c++) {
        if (size[c] > end_size) continue
        if (a == "" || value[c] < a) a = value[c]
        if (!taken) first = c
        last_taken = c
        taken++
      }
      if (!taken) {
        first = from + 1; last_taken = from + n
        for (c = first; c <= last_taken; c++) if (a == "" || value[c] < a) a = value[c]
      }
      print b - a, first "-" last_taken
    }' "$results/memory.txt"
}
read -r rss rss_cycles <<<"$(growth 2)"
read -r pss _ <<<"$(growth 3)"
read -r size _ <<<"$(growth 4)"
say "growth from cycles $rss_cycles (at the end's address space or below) to $((cycles - window + 1))-$cycles: RSS $rss kB, PSS $pss kB, address space $size kB"

# The bounds, from what was measured here (2 CPUs, software emulation, these
# statistics). With every reconnection's resources returned, the editor's RSS grew by
# 0 to 24 kB in four runs (the allocator's heap taking a page or four, once), its PSS
# by 4 to 36 kB (pages shared with other processes coming and going), its address
# space by 0 kB. A reconnection that keeps what it took (a port's buffers, the
# device's file names, a connection's objects) adds at least some kB every time,
# 140 kB or more over 35 cycles at 4 kB a cycle (and it maps more as it grows, so the
# start is then taken from the first cycles). So the RSS or PSS may grow by 128 kB at
# most (3.5 times the most measured without a leak). The address space moves only
# when something stays mapped: an ended thread that nobody joins keeps its 8 MB stack,
# so it may grow by 16 MB at most (two such); without a leak it did not move at all.
# When the connection's ALSA input was RtMidi's, whose thread was left unjoined
# whenever it ended before RtMidi's close looked, 35 cycles added 100-170 MB of
# address space and 100-200 kB of RSS and PSS.
for measure in "RSS $rss 128" "PSS $pss 128" "address space $size 16384"; do
  read -r -a m <<<"$measure"
  value=${m[-2]} bound=${m[-1]} what=${measure% * *}
  [ "$value" -le "$bound" ] ||
    fail "the editor's $what grew by $value kB from cycles $rss_cycles to the last $window (bound $bound kB)$(
      [ "$what" = "address space" ] && echo ": some $((value / 8192)) thread stacks of 8 MB kept")"
done

pass "$cycles reconnections, each initialized again; RSS grew $rss kB, PSS $pss kB, address space $size kB"
