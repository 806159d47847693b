#!/usr/bin/env bash
# ./run's path with a display, on a virtual X server of a laptop's 1366 x
# 768: the watchdog starts the controller in a temporary sandbox, fbview
# shows its screen in a window that lies inside the display with every
# panel control inside the window, and a key typed into the window (F6:
# menu 0's system screen) changes the screen, which held still without it
# (the clock masked). Exits 77 (skipped) when Xvfb or xdotool is not
# installed.
# Arguments: parse, watchdog, mknand, fbview, the helper, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 fbview=$4 helper=$5 src=$6
source "$src/tests/tools/xvfb_lib.sh"
source "$src/tools/run_sandbox.sh"
xvfb_require_tools
source "$src/tests/system/system_lib.sh"
system_begin system_viewer

sandbox_prepare "$root" "$src/data/nand" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
watchdog_start "$root" "$watchdog" >"$work/out" 2>&1
xvfb_start 1366x768
wait_for 60 has_line "^ring: \[.*\] Power failures: " || fail "no start-up ring line"
"$fbview" --root "$root" --panel matrix >"$work/fbview.log" 2>&1 &
pids+=($!)
win=$(xdo search --sync --classname '^fbview$' | head -n1)
[[ -n $win ]] || fail "no fbview window: $(cat "$work/fbview.log")"

# The window and its controls, as fbview places them on this display.
"$fbview" --layout >"$work/layout" || fail "--layout"
read -r lw lh _ < <(head -n1 "$work/layout")
eval "$(xdo getwindowgeometry --shell "$win")"
((WIDTH == lw && HEIGHT == lh)) || fail "the window is ${WIDTH}x$HEIGHT, the layout ${lw}x$lh"
((X >= 0 && Y >= 0 && X + WIDTH <= 1366 && Y + HEIGHT <= 768)) || fail "the window ${WIDTH}x$HEIGHT+$X+$Y leaves the display"
outside=$(awk -v w="$lw" -v h="$lh" 'NR > 1 && ($1 < 0 || $2 < 0 || $1 + $3 > w || $2 + $4 > h)' "$work/layout")
[[ -z $outside ]] || fail "controls outside the window: $outside"
(($(awk 'NR > 1' "$work/layout" | wc -l) == 1 + 81 + 8 + 1 + 6 + 3 + 1)) || fail "the layout lacks controls"
lcd=$(grep -- ' lcd$' "$work/layout")
[[ $lcd == "0 0 1024 600 lcd" ]] || fail "the screen is not 1024 x 600 at the top left: $lcd"

"$helper" statusbar "$root/dev/fb0" 60 || fail "status bar"
# The screen held still for a second before the key: a copy taken while the
# controller repaints a field (pixel by pixel into the frame) or still draws
# its first passes is taken again, up to 30 times.
still=
for _ in $(seq 30); do
  "$helper" save "$root/dev/fb0" "$work/before" || fail "framebuffer"
  if ! "$helper" differs "$root/dev/fb0" "$work/before" 1 >/dev/null; then
    still=1
    break
  fi
done
[[ -n $still ]] || fail "the screen changes without a key"
xdo key --window "$win" F6 || fail "xdotool"
"$helper" differs "$root/dev/fb0" "$work/before" 30 || fail "the typed key did not change the screen"
echo "PASS"
