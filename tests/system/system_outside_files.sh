#!/usr/bin/env bash
# Files from outside that must neither freeze nor fool the running
# controller, met as an operator meets them, by keys and panel keys:
# - a USB disk plugged in loses the temporary files a write pulled mid-way
#   left on it, and nothing else;
# - a name too long for the file manager's list is named once in the
#   message list;
# - a listed USB program swapped for a FIFO before Open and before Edit is
#   refused and named: nothing waits for a writer, the clock keeps going;
# - a FIFO as the USB disk's setting file, imported from the parameter
#   screen, is refused and named the same way;
# - the setting export onto a disk where it cannot be written shows a box
#   naming the file and why, and leaves nothing behind.
# Every wait is bounded.
# Arguments: parse, watchdog, mknand, the helper, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 helper=$4 src=$5
source "$src/tools/run_sandbox.sh"
source "$src/tests/system/system_lib.sh"
system_begin system_outside_files
data=$src/data/nand

sandbox_prepare "$root" "$data" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
long=$(printf 'p%.0s' {1..251}).nc  # 254 characters
mkdir -p "$root/local" && printf 'M30\n' >"$root/local/$long"
usb=$work/usb
mkdir -p "$usb/NC"
printf 'G90 G0 X2\nM30\n' >"$usb/swap.nc"
mkfifo "$usb/setting"
head -c 300000 /dev/zero >"$usb/.big.nc.cnctmp.Ab12Cd"  # a send pulled mid-way
echo x >"$usb/NC/.a.nc.cnctmp.zz99YY"
echo mine >"$usb/big.nc.tmp"  # the operator's own

watchdog_start "$root" "$watchdog" >"$work/out" 2>&1
wait_for 60 has_line "^ring: \[.*\] Power failures: " || fail "no start-up ring line"
sleep 1
fb=$root/dev/fb0
kbd=$root/dev/input/event3
panel=$root/sim/panel
title_field="522 0 158 44"
clock_field="682 0 221 44"
key() { "$helper" key "$kbd" "$@" >/dev/null || fail "key $*"; }
panel_key() { "$helper" panel "$panel" "$1" >/dev/null || fail "the panel's key $1"; }
changes() {  # WHAT WHERE KEY-COMMAND...: WHERE is "" (the screen) or a rectangle
  local what=$1 where=$2; shift 2
  "$helper" save "$fb" "$work/before" >/dev/null || fail "framebuffer"
  "$@"
  # shellcheck disable=SC2086  # the rectangle is four words
  "$helper" settles "$fb" "$work/before" 15 $where || fail "$what did not change the screen"
}
# The GUI thread is free: the clock goes on.
live() {
  "$helper" save "$fb" "$work/before" >/dev/null || fail "framebuffer"
  # shellcheck disable=SC2086
  "$helper" settles "$fb" "$work/before" 5 $clock_field >/dev/null || fail "the screen stood still after $1"
}
# KEY-COMMAND... whose refusal shows a box: waits until the box is drawn and
# still. The refusal's ring line comes before the box's first paint, and a
# key already waiting when the box opens reaches it before that paint: an
# Enter sent on the ring line alone could close a box never drawn.
opens_box() {  # WHAT KEY-COMMAND...
  local what=$1; shift
  "$helper" save "$fb" "$work/before" >/dev/null || fail "framebuffer"
  "$@"
  "$helper" settles "$fb" "$work/before" 15 >/dev/null || fail "$what showed no box"
}
count_lines() { grep -c -- "$1" "$work/out" 2>/dev/null; }
refused() { (($(count_lines "^ring: \[.*\] Link or special file refused: $1") >= $2)); }  # PATH TIMES

# Plugged in while the controller runs.
sandbox_plug_usb "$root" "$usb" || fail "plug in"
wait_for 15 test ! -e "$usb/.big.nc.cnctmp.Ab12Cd" || fail "the leftover of a pulled write stayed on the disk"
[[ ! -e $usb/NC/.a.nc.cnctmp.zz99YY ]] || fail "the leftover in a folder of the disk stayed"
[[ $(cat "$usb/big.nc.tmp") == mine && -p $usb/setting && -f $usb/swap.nc ]] || fail "other files of the disk were touched"

# "/local" lists everything but the long name, which is named once.
changes "Tab to the file manager" "$title_field" key 15
changes "the panel's LOCAL key" "" panel_key 2
wait_for 10 has_line "^ring: \[.*\] Not listed, the name is too long: /local/pppp" || fail "the long name was not named"
changes "the panel's USB key" "" panel_key 10
changes "the panel's LOCAL key again" "" panel_key 2
[[ $(count_lines "Not listed, the name is too long: /local/pppp") == 1 ]] || fail "the long name was named more than once"

# The USB disk: swap.nc's row, the file swapped for a FIFO, then Enter.
changes "the panel's USB key" "" panel_key 10
rows=$(sandbox_listed_row "$usb" "")
row=$(sandbox_listed_row "$usb" swap.nc) || fail "swap.nc is not listed"
for ((i = 1; i < rows; ++i)); do key 103; done
for ((i = 0; i < row; ++i)); do key 108; done
rm "$usb/swap.nc" && mkfifo "$usb/swap.nc" || fail "the swap"
opens_box "Open of the FIFO" key 28
wait_for 10 refused /udisk-sda1/swap.nc 1 || fail "Open of the FIFO was not refused"
changes "Enter on the box" "" key 28
live "Open of a FIFO"
! has_line "Program selected: /udisk-sda1/swap.nc" || fail "the FIFO became the program"
# F1 on the first softkey page: Edit.
opens_box "Edit of the FIFO" key 59
wait_for 10 refused /udisk-sda1/swap.nc 2 || fail "Edit of the FIFO was not refused"
changes "Enter on the box" "" key 28
live "Edit of a FIFO"

# The parameter screen: F4 the import menu, its USB item; the level-1
# password first (the factory one), then the import again.
changes "Tab to the parameter screen" "$title_field" key 15
import_usb() {
  changes "F4, the import menu" "" key 62
  key 108
  changes "Enter on the USB item" "" key 28
}
import_usb
key 6 3 10 11 2 4  # 529013
changes "Enter on the password" "" key 28
import_usb
wait_for 10 refused /udisk-sda1/setting 1 || fail "the import of a FIFO was not refused"
changes "Enter on the box" "" key 28
live "the import of a FIFO"

# F3 exports; a folder stands at "setting", so the write fails.
rm "$usb/setting" && mkdir -p "$usb/setting/keep" || fail "the folder"
opens_box "The failed export" key 61
wait_for 10 has_line "^ring: \[.*\] File not written: /udisk-sda1/setting (" || fail "the failed export said nothing"
changes "Enter on the box" "" key 28
live "the failed export"
[[ -d $usb/setting/keep && -z $(ls -A "$usb" | grep cnctmp) ]] || fail "the failed export left something"
[[ $(count_lines "^ring: \[.*\] Power failures: ") == 1 ]] || fail "the controller was restarted"
echo "PASS"
