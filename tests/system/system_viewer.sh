#!/usr/bin/env bash
# ./run's path with a display, on a virtual X server: the watchdog starts the
# controller in a temporary sandbox, fbview shows its screen, and a key
# typed into the window (F6: menu 0's system screen) changes the screen,
# which held still without it (the clock masked). Exits 77 (skipped) when
# Xvfb or xdotool is not installed.
# Arguments: parse, watchdog, mknand, fbview, the helper, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 fbview=$4 helper=$5 src=$6
source "$src/tests/tools/xvfb_lib.sh"
source "$src/tools/run_sandbox.sh"
xvfb_require_tools
tmp=${CNC_TEST_TMP:-/tmp}
mkdir -p "$tmp"
work=$(mktemp -d "$tmp/system_viewer.XXXXXX")
root=$work/sandbox
watchdog_pid=
cleanup() {
  sandbox_stop "$root" "$watchdog_pid"
  xvfb_cleanup
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  tail -n 40 "$work/out"
  exit 1
}
has_line() { grep -q -- "$1" "$work/out" 2>/dev/null; }

sandbox_prepare "$root" "$src/data/nand" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
watchdog_start "$root" "$watchdog" >"$work/out" 2>&1
xvfb_start
wait_for 60 has_line "^ring: \[.*\] Power failures: " || fail "no start-up ring line"
"$fbview" --root "$root" --panel matrix >"$work/fbview.log" 2>&1 &
pids+=($!)
win=$(xdo search --sync --classname '^fbview$' | head -n1)
[[ -n $win ]] || fail "no fbview window: $(cat "$work/fbview.log")"

"$helper" statusbar "$root/dev/fb0" 60 || fail "status bar"
"$helper" save "$root/dev/fb0" "$work/before" || fail "framebuffer"
! "$helper" differs "$root/dev/fb0" "$work/before" 1 >/dev/null || fail "the screen changes without a key"
xdo key --window "$win" F6 || fail "xdotool"
"$helper" differs "$root/dev/fb0" "$work/before" 30 || fail "the typed key did not change the screen"
echo "PASS"
