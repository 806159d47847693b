#!/usr/bin/env bash
# ./run's programs to open, in a temporary sandbox: the shipped samples go
# into "/local" and into the USB folder's NC folder while those hold nothing
# of their own, never over a file that is there; the USB folder is plugged in
# as the controller's "/udisk-sda1" (disk and mount tables, the link), and a
# folder of files in the link's place is refused and kept. Then the running
# controller, driven by the keyboard and the panel as an operator drives it:
# the file manager lists the samples in "/local" (one opened by its row), on
# the USB disk (the NC folder entered, a sample opened by its row), and the
# import of the USB disk's NC folder copies its files into "/local". Every
# wait is bounded.
# Arguments: parse, watchdog, mknand, the helper, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 helper=$4 src=$5
source "$src/tools/run_sandbox.sh"
source "$src/tests/system/system_lib.sh"
system_begin system_storage
data=$src/data/nand
samples=$(cd "$data" && ls sample_*.nc | sort)
[[ -n $samples ]] || fail "no sample programs in $data"

# Placing the samples.
placed=$(sandbox_place_samples "$work/a" "$data") || fail "samples into an empty folder"
[[ $(sort <<<"$placed") == "$samples" ]] || fail "placed: $placed"
for s in $samples; do cmp -s "$data/$s" "$work/a/$s" || fail "$s is no copy of the sample"; done
rm "$work/a/sample_pocket.nc"
[[ $(sandbox_place_samples "$work/a" "$data") == sample_pocket.nc ]] || fail "a missing sample is not put back"
echo "G0 X1" >"$work/a/sample_macro.nc"  # the operator's change
rm "$work/a/sample_io.nc"
[[ -z $(sandbox_place_samples "$work/a" "$data") ]] || fail "samples placed beside the operator's changed sample"
[[ $(cat "$work/a/sample_macro.nc") == "G0 X1" && ! -e $work/a/sample_io.nc ]] || fail "the operator's file was touched"
mkdir -p "$work/b/own"
[[ -z $(sandbox_place_samples "$work/b" "$data") && -z $(ls "$work/b" | grep sample_) ]] ||
  fail "samples placed beside the operator's folder"

# Plugging in: a folder of files where the link goes is refused and kept.
mkdir -p "$work/c/udisk-sda1" && echo kept >"$work/c/udisk-sda1/f"
! sandbox_plug_usb "$work/c" "$work/a" 2>"$work/err" || fail "a folder in the link's place was replaced"
[[ $(cat "$work/c/udisk-sda1/f") == kept && -s "$work/err" ]] || fail "the refusal: $(cat "$work/err")"
! sandbox_plug_usb "$work/c" "$work/missing" 2>/dev/null || fail "a missing folder was plugged in"

sandbox_prepare "$root" "$data" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
sandbox_place_samples "$root/local" "$data" >/dev/null || fail "samples into /local"
usb=$root/usb
sandbox_place_samples "$usb/NC" "$data" >/dev/null || fail "samples into the USB folder"
printf 'G90 G0 X2\nM30\n' >"$usb/NC/usb_only.nc"
sandbox_plug_usb "$root" "$usb" || fail "plug in"
sandbox_plug_usb "$root" "$usb" || fail "plug in again over the link"
[[ -L $root/udisk-sda1 && $(cd "$root/udisk-sda1" && pwd -P) == $(cd "$usb" && pwd -P) ]] || fail "the link"

watchdog_start "$root" "$watchdog" >"$work/out" 2>&1
wait_for 60 has_line "^ring: \[.*\] Power failures: " || fail "no start-up ring line"
sleep 1
kbd=$root/dev/input/event3
panel=$root/sim/panel
key() { "$helper" key "$kbd" "$@" >/dev/null || fail "key $*"; }
# The keyboard FIFO and the panel channel are read by separate threads, so a
# key on one can overtake a key sent before it on the other: each key that
# changes the screen is waited for before the next one. The wait looks where
# only that key can change the screen (the title field for a screen switch,
# the softkey bar for the page key: a screen still drawing its lists after a
# switch must not pass for the key's effect), then for the screen to hold
# still, so that the next copy is of a screen drawn whole.
fb=$root/dev/fb0
title_field="522 0 158 44"
softkey_bar="0 555 1024 45"
changes() {  # WHAT WHERE KEY-COMMAND...: WHERE is "" (the screen) or a rectangle
  local what=$1 where=$2; shift 2
  "$helper" save "$fb" "$work/before" >/dev/null || fail "framebuffer"
  "$@"
  # shellcheck disable=SC2086  # the rectangle is four words
  "$helper" settles "$fb" "$work/before" 15 $where || fail "$what did not change the screen"
}
panel_key() { "$helper" panel "$panel" "$1" >/dev/null || fail "the panel's key $1"; }
# open_row DIR NAME: Up to the first row of the listing of DIR, Down to
# NAME's row, Enter.
open_row() {
  local rows row i
  rows=$(sandbox_listed_row "$1" "")
  row=$(sandbox_listed_row "$1" "$2") || fail "$2 is not in $1"
  for ((i = 1; i < rows; ++i)); do key 103; done
  for ((i = 0; i < row; ++i)); do key 108; done
  changes "Enter on $2" "" key 28
}

# "/local": Tab to the file manager, the panel's LOCAL key, the sample's
# row, Enter.
changes "Tab to the file manager" "$title_field" key 15
"$helper" save "$fb" "$work/files" >/dev/null || fail "framebuffer"  # the file manager's title
# Opening a program goes on to the production screen after its ring line:
# a Tab sent before that switch is drawn would find the file manager still
# there, and the screen would end where it started.
left_files() {
  # shellcheck disable=SC2086
  "$helper" settles "$fb" "$work/files" 15 $title_field >/dev/null || fail "opening $1 did not go on to the production screen"
}
# The disk found at start-up moved the file manager to the USB disk.
changes "the panel's LOCAL key" "" panel_key 2
open_row "$root/local" sample_surface.nc
wait_for 15 has_line "^ring: \[.*\] Program selected: /local/sample_surface.nc" ||
  fail "the file manager did not open /local/sample_surface.nc"
left_files sample_surface.nc

# The USB disk: back to the file manager (opening went to the production
# screen), the panel's USB key, the NC folder, a sample in it.
changes "Tab back to the file manager" "$title_field" key 15
changes "the panel's USB key" "" panel_key 10
open_row "$usb" NC
open_row "$usb/NC" sample_macro.nc
wait_for 15 has_line "^ring: \[.*\] Program selected: /udisk-sda1/NC/sample_macro.nc" ||
  fail "the file manager did not open /udisk-sda1/NC/sample_macro.nc"
left_files sample_macro.nc

# The import of the NC folder (the file manager, softkey page 2, F4)
# copies it into "/local".
changes "Tab back to the file manager" "$title_field" key 15
changes "the softkey page key" "$softkey_bar" panel_key 72
key 62
wait_for 15 test -f "$root/local/usb_only.nc" || fail "the import copied nothing into /local"
cmp -s "$usb/NC/usb_only.nc" "$root/local/usb_only.nc" || fail "the imported file differs"
[[ -f $usb/NC/usb_only.nc ]] || fail "the import took the file off the USB disk"
echo "PASS"
