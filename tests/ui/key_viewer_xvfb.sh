#!/usr/bin/env bash
# Keys typed into the viewer reach the controller's desktop procedure through
# the real key thread: xdotool types Down and Return into fbview on a virtual
# X server; fbview writes input events into the sandbox's keyboard FIFO; the
# key probe (key thread in input mode 1 on the production screen, window kit)
# prints what its desktop procedure gets. Arguments: fbview, key_probe.
# Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -uo pipefail
fbview=$1 probe=$2
source "$(dirname "$0")/../tools/xvfb_lib.sh"
xvfb_require_tools
script_workdir key_viewer
trap xvfb_cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "probe:"; cat "$work/probe.out" "$work/probe.log" 2>/dev/null
  exit 1
}
key_lines() { (($(grep -c '^key ' "$work/probe.log") >= $1)); }

xvfb_start

root=$work/root
mkdir -p "$root/dev/input" "$root/sim"
"$probe" "$root" 2>"$work/probe.log" >"$work/probe.out" &
pids+=($!)
# The key thread holds the FIFO from its first period, so fbview's first
# write finds a reader (a missing one is retried only once a second).
wait_for 10 grep -q '^open /dev/input/event3 success' "$work/probe.out" || fail "the key thread did not open event3"
"$fbview" --root "$root" >"$work/fbview.log" 2>&1 &
pids+=($!)
win=$(xdo search --sync --classname '^fbview$' | head -n1)
[[ -n $win ]] || fail "no fbview window: $(cat "$work/fbview.log")"
xdo key --window "$win" Down Return 2>/dev/null
wait_for 10 key_lines 4 || fail "keys at the desktop"
expected=$(printf 'key %s\n' "19 1" "19 0" "13 1" "13 0")
[[ $(grep '^key ' "$work/probe.log" | head -n4) == "$expected" ]] || fail "keys at the desktop"
echo "ok"
