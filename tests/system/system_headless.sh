#!/usr/bin/env bash
# ./run's headless sample run, in a temporary sandbox and on a short
# program: started by the operator's keys through the keyboard FIFO (file
# manager, open, cycle start), the run ends (its position file is written)
# and the viewer's snapshot leaves a PNG of the screen; a run stopped by an
# alarm is told apart. Every wait is bounded.
# Arguments: parse, watchdog, mknand, fbview, the source folder.
set -uo pipefail
parse=$1 watchdog=$2 mknand=$3 fbview=$4 src=$5
source "$src/tools/run_sandbox.sh"
source "$src/tests/system/system_lib.sh"
system_begin system_headless

sandbox_prepare "$root" "$src/data/nand" "$mknand" >"$work/prepare" || fail "prepare: $(cat "$work/prepare")"
sandbox_install_controller "$root" "$parse" || fail "install"
# A second file in "/local" so the sample's row is not simply the first.
mkdir -p "$root/local"
printf 'G90 G0 X1\nM30\n' >"$root/local/other.nc"
printf 'G90 G54 G1 X10 Y5 Z-2 F3000\nG1 X12.5 Y-3.25\nM30\n' >"$work/short.nc"

# As ./run --realtime starts it: the controller asks for its real-time
# policies, which this test's host refuses (no_realtime_exec), and ./run's
# line says so once the machine threads run.
export CNC_REALTIME=1
watchdog_start "$root" "$watchdog" >"$work/out" 2>&1
unset CNC_REALTIME
line=$(sandbox_realtime_line "$root" 1)
[[ $line == "real-time priority: asked, but this host refuses it; the controller's threads run at default priority" ]] ||
  fail "./run's real-time line: $line"
grep -q -- "^thread control: real-time scheduling refused" "$work/out" || fail "the controller did not ask for real time"
sandbox_run_program "$root" "$fbview" "$work/out" "$work/short.nc" "$watchdog_pid" 2>"$work/err" ||
  fail "the run: $(cat "$work/err")"
grep -q -- "^ring: \[.*\] Program selected: /local/short.nc" "$work/out" || fail "short.nc was not the program chosen"
grep -q -- "^ring: \[.*\] short.nc " "$work/out" || fail "no ring line of the run"
"$fbview" --snapshot "$work/screen.png" --root "$root" >/dev/null || fail "snapshot"
[[ $(head -c 4 "$work/screen.png" | tail -c 3) == PNG ]] || fail "the snapshot is no PNG"
# A run that stops on an alarm (division by zero) is status 1, not a
# wait for the end it never reaches.
sandbox_run_program "$root" "$fbview" "$work/out" "$src/data/nand/sample_error.nc" "$watchdog_pid" 2>"$work/err"
status=$?
((status == 1)) || fail "the alarm run: status $status, $(cat "$work/err")"
grep -q -- "Division by zero" "$work/err" || fail "the alarm run's reason: $(cat "$work/err")"
echo "PASS"
