# For the shell tests that start programs in the background. Source it after setting
# `scratch` (the test's own folder): every pid added to `pids` is stopped on exit, last
# started first, and the folder is removed; `fail` says why and shows the last lines of
# every *.log in the folder.
pids=()
stop_started() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[$i]}" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap stop_started EXIT
fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "$scratch"/*.log; do
    echo "--- $log (last lines)" >&2
    tail -n 15 "$log" >&2 || true
  done
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  "$@"
}
