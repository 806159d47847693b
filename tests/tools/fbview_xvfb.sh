#!/usr/bin/env bash
# The viewer on a virtual X server: the window shows the framebuffer pixel for
# pixel and follows a rewrite; typed keys reach the keyboard FIFO as native
# input events; a click on a panel key holds it at least 200 ms; wheel notches
# over the handwheel are counts; losing the focus releases a held key.
# SIGTERM releases a held key too. Then, end to end with kitdemo on another
# root, Tab and "abc" typed into the window reach the gallery's edit and show.
# Arguments: fbview, the X helper, the golden test pattern, the artifact
# folder, kitdemo. Exits 77 (skipped) when Xvfb or xdotool is not installed.
set -uo pipefail
fbview=$1 helper=$2 golden=$3 artifacts=$4 kitdemo=$5
source "$(dirname "$0")/xvfb_lib.sh"
xvfb_require_tools
mkdir -p "$artifacts"
script_workdir fbview_xvfb
trap xvfb_cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
lines_at_least() { [[ -f $1 ]] && (($(wc -l <"$1") >= $2)); }
later_event() { sed -n '17,$p' "$work/events" | grep -qx "$1"; }  # after the typed keys

xvfb_start

root=$work/root
mkdir -p "$root/dev/input" "$root/sim"
"$helper" pattern "$golden" "$root/dev/fb0" || fail "pattern framebuffer"
mkfifo "$root/dev/input/event3" "$root/sim/panel"
"$helper" events "$root/dev/input/event3" "$work/events" &
pids+=($!)
"$helper" panel "$root/sim/panel" "$work/panel" &
pids+=($!)
# The readers make their logs once they hold the FIFOs: fbview finds them at
# its first try (a missing reader is retried only once a second).
wait_for 10 test -e "$work/events" -a -e "$work/panel" || fail "FIFO readers did not start"
"$fbview" --root "$root" --trace "$work/trace" >"$work/fbview.log" 2>&1 &
viewer=$!
pids+=($viewer)
"$fbview" --layout >"$work/layout" || fail "--layout"
rect() { awk -v n="$1" '{ name = $5; for (i = 6; i <= NF; ++i) name = name " " $i } name == n { print $1, $2, $3, $4 }' "$work/layout"; }
centre() { rect "$1" | awk '{ print $1 + int($3 / 2), $2 + int($4 / 2) }'; }

win=$(xdo search --sync --classname '^fbview$' | head -n1)
[[ -n $win ]] || fail "no fbview window: $(cat "$work/fbview.log")"

# The picture, then a rewrite of the framebuffer.
read -r x y w h <<<"$(rect lcd)"
"$helper" compare "$win" "$x" "$y" "$w" "$h" "$golden" 5000 "$artifacts/fbview_xvfb_pattern.png" ||
  fail "the LCD area differs from the pattern"
"$helper" fill "$root/dev/fb0" 0x07E0 || fail "rewrite"
"$helper" compare "$win" "$x" "$y" "$w" "$h" "#0x07E0" 2000 || fail "the rewrite did not show within 2 s"

# Keys: each EV_KEY followed by EV_SYN. xdotool's "key shift+a" lets Shift go
# before the letter; the chain below releases them as a typist does.
xdo key --window "$win" Down Return keydown --window "$win" shift+a keyup --window "$win" a \
  keyup --window "$win" shift 2>/dev/null
wait_for 5 lines_at_least "$work/events" 16 || fail "key events: $(cat "$work/events")"
expected=$(printf 'key %s\nsyn\n' "108 1" "108 0" "28 1" "28 0" "42 1" "30 1" "30 0" "42 0")
[[ $(head -n16 "$work/events") == "$expected" ]] || fail "key events: $(cat "$work/events")"

# A click on "7 START": press, then the release at least 200 ms later (by
# fbview's own clock in its trace: a reader's wake-up times vary with load).
read -r cx cy <<<"$(centre "7 START")"
xdo mousemove --window "$win" "$cx" "$cy" click 1 2>/dev/null
wait_for 5 lines_at_least "$work/panel" 2 || fail "panel records: $(cat "$work/panel")"
[[ $(sed -n 1,2p "$work/panel" | cut -d' ' -f1-3) == $'1 7 1\n1 7 0' ]] || fail "click records: $(cat "$work/panel")"
t1=$(awk '$1 == "panel" && $2 == 1 && $3 == 7 && $4 == 1 { print $5; exit }' "$work/trace")
t2=$(awk '$1 == "panel" && $2 == 1 && $3 == 7 && $4 == 0 { print $5; exit }' "$work/trace")
[[ -n $t1 && -n $t2 ]] || fail "trace: $(cat "$work/trace")"
((t2 - t1 >= 200)) || fail "the release came $((t2 - t1)) ms after the press"

# Three wheel notches up over the handwheel.
read -r cx cy <<<"$(centre HANDWHEEL)"
xdo mousemove --window "$win" "$cx" "$cy" click --repeat 3 --delay 30 4 2>/dev/null
wait_for 5 lines_at_least "$work/panel" 5 || fail "wheel records: $(cat "$work/panel")"
[[ $(sed -n '3,5p' "$work/panel" | cut -d' ' -f1-3 | sort -u) == "4 0 1" ]] || fail "wheel records: $(cat "$work/panel")"

# A key held while the focus goes elsewhere is released.
xdo windowfocus --sync "$win" 2>/dev/null
xdo keydown a 2>/dev/null
wait_for 5 later_event "key 30 1" || fail "held key: $(cat "$work/events")"
"$helper" unfocus || fail "unfocus"
wait_for 5 later_event "key 30 0" || fail "no release on focus loss: $(cat "$work/events")"
xdo keyup a 2>/dev/null

# SIGTERM while a key is held: the release goes first.
xdo windowfocus --sync "$win" 2>/dev/null
xdo keydown b 2>/dev/null
wait_for 5 later_event "key 48 1" || fail "held key: $(cat "$work/events")"
kill -TERM "$viewer"
wait_for 5 later_event "key 48 0" || fail "no release at SIGTERM: $(cat "$work/events")"
xdo keyup b 2>/dev/null
wait "$viewer" 2>/dev/null

# kitdemo: Tab to the gallery's edit, then "abc".
kit=$work/kit
"$kitdemo" --root "$kit" >"$work/kitdemo.log" 2>&1 &
pids+=($!)
wait_for 10 test -e "$kit/kitdemo.state" || fail "kitdemo did not start: $(cat "$work/kitdemo.log")"
"$fbview" --root "$kit" >"$work/fbview2.log" 2>&1 &
pids+=($!)
win=$(xdo search --sync --name 'kit$' | head -n1)
[[ -n $win ]] || fail "no fbview window on kitdemo: $(cat "$work/fbview2.log")"
"$helper" compare "$win" "$x" "$y" "$w" "$h" "#0" 0 >/dev/null  # let the window come up: any picture
xdo key --window "$win" Tab a b c 2>/dev/null
wait_for 2 grep -q '^edit .*abc' "$kit/kitdemo.state" || fail "kitdemo state: $(cat "$kit/kitdemo.state")"
grep -qx 'focus edit' "$kit/kitdemo.state" || fail "kitdemo focus: $(cat "$kit/kitdemo.state")"
"$fbview" --snapshot "$work/kit.png" --root "$kit" || fail "snapshot of kitdemo's screen"
"$helper" compare "$win" "$x" "$y" "$w" "$h" "$work/kit.png" 2000 "$artifacts/fbview_kitdemo.png" ||
  fail "the window does not show kitdemo's typed screen"
echo "fbview under Xvfb: all checks passed"
