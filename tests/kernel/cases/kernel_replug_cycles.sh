#!/usr/bin/env bash
# Fifty times in a row the cable out and back in while the editor runs: each time it
# asks the device who it is on the new ports and initializes it again, and its memory
# does not grow from one reconnection to the next. About 3.5 s a cycle.
# Virtual machine limit: 480 s
source "$(dirname "$0")/../lib.sh"

cycles=50
warm_up=5
window=10  # samples a median is taken of, at the start (after the warm-up) and the end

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
  memory=$(editor_memory)
  echo "$cycle $memory" >>"$results/memory.txt"
  say "cycle $cycle: initialized again; editor RSS, PSS, address space: $memory kB"
done
[ "$(editor_log_count "Lost connection with connected device.")" = "$cycles" ] ||
  fail "the editor noticed $(editor_log_count "Lost connection with connected device.") losses, not $cycles"

# growth COLUMN: the median of the last $window samples less that of the $window after
# the warm-up (the first reconnections load what a connection needs once: the ports'
# code, the allocator's and Qt's caches). Medians, so that one sample taken while a
# connection's buffers are in use does not decide.
growth() {
  awk -v col="$1" -v from="$warm_up" -v n="$window" -v last="$cycles" '
    NR > 1 && $1 > from && $1 <= from + n { a[++i] = $col }
    NR > 1 && $1 > last - n { b[++j] = $col }
    function median(v, k,   x, y, t) {
      for (x = 1; x <= k; x++) for (y = x + 1; y <= k; y++) if (v[y] < v[x]) { t = v[x]; v[x] = v[y]; v[y] = t }
      return (v[int((k + 1) / 2)] + v[int(k / 2) + 1]) / 2
    }
    END { printf "%d\n", median(b, j) - median(a, i) }' "$results/memory.txt"
}
rss=$(growth 2)
pss=$(growth 3)
size=$(growth 4)
say "growth from cycles $((warm_up + 1))-$((warm_up + window)) to $((cycles - window + 1))-$cycles: RSS $rss kB, PSS $pss kB, address space $size kB"

# The bounds, from what was measured here (2 CPUs, software emulation). With every
# reconnection's resources returned (RtMidi's ALSA input threads detached for the
# measurement), the editor's RSS stayed within 8 kB of 49490 kB from the 2nd cycle to
# the 50th, its PSS within ±35 kB of 46765 kB (medians: 3 kB apart), its address space
# at 410736 kB throughout; one sample in ten or so was 3.6 MB lower, taken while a
# connection's buffers were gone. A reconnection that keeps what it took (a port's
# buffers, the device's file names, a thread nobody joins: its stack's touched pages)
# adds a few kB every time: the RtMidi input threads the editor does not get joined
# add 4 kB of RSS a cycle, 150 kB or more over these 35 cycles. So 35 cycles may add
# 64 kB at most (under 2 kB a cycle, eight times what the medians moved without a
# leak). The address space moves only when something is mapped for good: an ended
# thread that nobody joins keeps its 8 MB stack mapped, so 35 cycles may add 16 MB at
# most (two such); without a leak it did not move at all.
for measure in "RSS $rss 64" "PSS $pss 64" "address space $size 16384"; do
  read -r -a m <<<"$measure"
  value=${m[-2]} bound=${m[-1]} what=${measure% * *}
  [ "$value" -le "$bound" ] ||
    fail "the editor's $what grew by $value kB over $((cycles - warm_up - window)) cycles (bound $bound kB)$(
      [ "$what" = "address space" ] && echo ": some $((value / 8192)) thread stacks of 8 MB kept")"
done

pass "$cycles reconnections, each initialized again; RSS grew $rss kB, PSS $pss kB, address space $size kB"
