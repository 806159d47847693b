#!/usr/bin/env bash
# ./run's path without a display, in a temporary sandbox: the sandbox
# prepared and parse copied to parse.out as ./run does, then the watchdog
# started. It starts the controller, whose status bar (clock masked) comes
# to equal its golden and whose output holds the start-up ring lines. The
# update softkey (F6 to the system screen, F3, Enter on the question) with
# an "install" folder on a USB disk copies the folder's files into the NAND
# and ends the controller with code 0, and about 3 s later a new controller
# holds the lock. The real binary refuses to run without its --sandbox
# option and a twin on the same sandbox ends at once. Every wait is bounded.
# Arguments: parse, watchdog, mknand, the helper, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 helper=$4 src=$5
source "$src/tools/run_sandbox.sh"
source "$src/tests/system/system_lib.sh"
system_begin system_run
new_holder() { local pid; pid=$(sandbox_controller_pid "$root") && [[ -n $pid && $pid != "$1" ]]; }

sandbox_prepare "$root" "$src/data/nand" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
[[ -f $root/mnt/nand1-1/parse.out && ! -L $root/mnt/nand1-1/parse.out ]] || fail "parse.out is not a copy"

# A USB disk with an update on it, plugged in before the start.
mkdir -p "$root/proc" "$root/udisk-sda1/install"
echo "update $$" >"$root/udisk-sda1/install/update.txt"
printf '  31       1 mtdblock1 4210 0 33680 400 12 0 96 4 0 390 404\n   8       0 sda 100 0 800 10 0 0 0 0 0 10 10\n   8       1 sda1 90 0 720 9 0 0 0 0 0 9 9\n' >"$root/proc/diskstats"
printf 'rootfs / rootfs rw 0 0\n/dev/mtdblock1 /mnt/nand1-1 yaffs2 rw,relatime 0 0\n/dev/sda1 /udisk-sda1 vfat rw,relatime 0 0\n' >"$root/proc/mounts"

watchdog_start "$root" "$watchdog" >"$work/out" 2>&1

wait_for 60 sandbox_in_use "$root" || fail "the watchdog started no controller"
first=$(sandbox_controller_pid "$root")
[[ $(tr '\0' ' ' <"/proc/$first/cmdline") == "./parse.out --sandbox $root " ]] || fail "the controller is not ./parse.out --sandbox $root"
[[ $(readlink "/proc/$first/cwd") == "$root/mnt/nand1-1" ]] || fail "the controller does not run in the NAND folder"
wait_for 60 has_line "^ring: \[.*\] Power failures: " || fail "no start-up ring line"
# Started as ./run starts it by default: no thread asks for real-time
# scheduling (so none is refused), one line says how to ask, and ./run's
# line says the threads run at default priority.
has_line "^real-time scheduling not asked for: every thread runs at default priority (CNC_REALTIME=1 asks for it)$" ||
  fail "no line that real-time scheduling was not asked for"
has_line "real-time scheduling refused" && fail "the controller asked for real-time scheduling unasked"
[[ $(sandbox_realtime_line "$root" "") == "real-time priority: off, "* ]] || fail "./run's real-time line"
"$helper" statusbar "$root/dev/fb0" 60 || fail "status bar"

# The real binary's entry: without the option it refuses with one line
# and makes nothing; a second controller on the sandbox ends at once.
mkdir "$work/empty"
(cd "$work/empty" && timeout 10 "$parse" >"$work/noopt" 2>&1)
(($? != 0 && $(wc -l <"$work/noopt") == 1)) || fail "without --sandbox: $(cat "$work/noopt")"
[[ -z $(ls -A "$work/empty") ]] || fail "without --sandbox something was made"
(cd "$work/empty" && timeout 10 "$parse" --sandbox "$root" >"$work/twin" 2>&1)
(($? == 1 && $(wc -l <"$work/twin") == 1)) || fail "the twin: $(cat "$work/twin")"
[[ $(sandbox_controller_pid "$root") == "$first" ]] && kill -0 "$first" || fail "the first controller did not run on"

# The update: F6 (menu 0's system screen), F3 (install), Enter (OK).
"$helper" save "$root/dev/fb0" "$work/before" || fail "framebuffer"
"$helper" key "$root/dev/input/event3" 64 || fail "F6"
"$helper" differs "$root/dev/fb0" "$work/before" 30 || fail "F6 did not change the screen"
"$helper" save "$root/dev/fb0" "$work/before" || fail "framebuffer"
"$helper" key "$root/dev/input/event3" 61 || fail "F3"
"$helper" differs "$root/dev/fb0" "$work/before" 30 || fail "F3 asked nothing"
# The restart's time: the controller ends after the Enter and before its
# line is seen, which a loaded machine may see late; the watchdog starts the
# next one 3 s after the end. So at least 2 s after the Enter, and at most
# 15 s after the line was seen.
enter=$SECONDS
"$helper" key "$root/dev/input/event3" 28 || fail "Enter"
wait_for 30 has_line "^parse: ends with code 0" || fail "the update did not end the controller with code 0"
seen=$SECONDS
cmp -s "$root/udisk-sda1/install/update.txt" "$root/mnt/nand1-1/update.txt" || fail "the update's file was not installed"
wait_for 30 new_holder "$first" || fail "no new controller after the update"
((SECONDS - enter >= 2 && SECONDS - seen <= 15)) ||
  fail "the new controller came $((SECONDS - enter)) s after the Enter, $((SECONDS - seen)) s after the end was seen, not about 3 s after the end"
echo "PASS"
