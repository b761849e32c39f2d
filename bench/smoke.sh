#!/usr/bin/env bash
# A benchmark program's smoke test: run briefly, it must end with status 0 and print its
# table row (scripts/bench reads it). Nothing about its figures is checked: benchmarks
# are measured by hand, never asserted on.
#   bench/smoke.sh <program> [arguments...]
set -uo pipefail
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "smoke: $1 ended with status $status" >&2
  exit 1
fi
if ! grep -q '^table-row: ' <<<"$output"; then
  echo "smoke: $1 printed no table row" >&2
  exit 1
fi
