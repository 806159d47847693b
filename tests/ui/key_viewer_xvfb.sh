#!/usr/bin/env bash
# Keys typed into the viewer reach the controller's desktop procedure through
# the real key thread: xdotool types Down and Return into fbview on a virtual
# X server; fbview writes input events into the sandbox's keyboard FIFO; the
# key probe (key thread in input mode 1 on the production screen, window kit)
# prints what its desktop procedure gets. Arguments: fbview, key_probe.
# Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -uo pipefail
fbview=$1 probe=$2
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
tmp=${CNC_TEST_TMP:-/tmp}
mkdir -p "$tmp"
work=$(mktemp -d "$tmp/key_viewer.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "probe:"; cat "$work/probe.out" "$work/probe.log" 2>/dev/null
  exit 1
}
wait_for() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}
key_lines() { (($(grep -c '^key ' "$work/probe.log") >= $1)); }

Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

root=$work/root
mkdir -p "$root/dev/input" "$root/sim"
"$probe" "$root" 2>"$work/probe.log" >"$work/probe.out" &
pids+=($!)
# The key thread holds the FIFO from its first period, so fbview's first
# write finds a reader (a missing one is retried only once a second).
wait_for 10 grep -q '^open /dev/input/event3 success' "$work/probe.out" || fail "the key thread did not open event3"
"$fbview" --root "$root" >"$work/fbview.log" 2>&1 &
pids+=($!)
win=$(timeout 10 xdotool search --sync --classname '^fbview$' | head -n1)
[[ -n $win ]] || fail "no fbview window: $(cat "$work/fbview.log")"
xdotool key --window "$win" Down Return 2>/dev/null
wait_for 10 key_lines 4 || fail "keys at the desktop"
expected=$(printf 'key %s\n' "19 1" "19 0" "13 1" "13 0")
[[ $(grep '^key ' "$work/probe.log" | head -n4) == "$expected" ]] || fail "keys at the desktop"
echo "ok"
