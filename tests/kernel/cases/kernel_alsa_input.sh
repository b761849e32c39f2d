#!/usr/bin/env bash
# The plug-in's ALSA sequencer input on a real sequencer: ferry_alsa_input_test, whose
# sequencer tests need /dev/snd/seq (which the machines that build have not), run here
# where they cannot be skipped: short messages and SysEx in pieces arrive whole, only
# the port of the listed name opens, and thirty unplugs of an open port leave no
# thread's stack behind. In a TSan build (run-case build/tsan …) it runs under TSan.
source "$(dirname "$0")/../lib.sh"

program=$build/bin/ferry_alsa_input_test
[ -x "$program" ] || fail "$program is not built"
load_modules
MIREL_REQUIRE_ALSA_SEQUENCER=1 "$program" >"$results/alsa-input-test.log" 2>&1 ||
  fail "ferry_alsa_input_test failed: $(grep -E '^\[  FAILED|Failure' "$results/alsa-input-test.log" | head -5)"
# With the sequencer required, only a sanitizer build skips a check (the address
# space, which the sanitizer's own mappings grow).
grep -E '^\[  SKIPPED \] .*\(' "$results/alsa-input-test.log" || true
pass "$(grep -E '^\[  PASSED' "$results/alsa-input-test.log")"
