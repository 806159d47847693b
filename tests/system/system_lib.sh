# Shared by the whole-controller shell tests (sourced after
# tools/run_sandbox.sh): a scratch folder with a sandbox in it, the watchdog
# stopped and the folder removed at exit, and the failure report with the
# controller's last output lines ($work/out).
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_lib.sh"

# system_begin NAME: $work, $root (the sandbox) and the exit trap. A shell
# killed by SIGKILL (ctest's time-out) runs no trap: the reaper
# ($CNC_SESSION_REAPER) waits for this shell's end and then kills the
# watchdog and controller of $root; the trap ends the reaper first.
system_begin() {
  script_workdir "$1"
  root=$work/sandbox
  watchdog_pid=
  reaper_pid=
  trap system_cleanup EXIT
  if [[ -x ${CNC_SESSION_REAPER:-} ]]; then
    setsid "$CNC_SESSION_REAPER" "$root" "$$" </dev/null >/dev/null 2>&1 &
    reaper_pid=$!
  fi
}
system_cleanup() {
  [[ -n $reaper_pid ]] && { kill -KILL "$reaper_pid"; wait "$reaper_pid"; } 2>/dev/null
  sandbox_stop "$root" "$watchdog_pid"
  if declare -F xvfb_cleanup >/dev/null; then xvfb_cleanup; else rm -rf "$work"; fi
}
fail() {
  echo "FAIL: $*"
  echo "--- controller output"
  tail -n 40 "$work/out" 2>/dev/null
  exit 1
}
has_line() { grep -q -- "$1" "$work/out" 2>/dev/null; }
