#!/usr/bin/env bash
# Interpreter throughput side by side with a peer interpreter, LinuxCNC's
# `rs274 -g` (Debian's `linuxcnc-uspace`), on five generated programs of
# the kind a user runs, written once in this controller's dialect and once
# in the peer's, each the same path and the same arithmetic:
#   raster  a three-axis surface raster: rows of 0.02 mm moves whose Z follows
#           the surface, a step-over at F300 and each row's first move at
#           F1200 (or F900 on the way back);
#   arcs    helical half circles of radius 1, 0.001 mm down each, F on every
#           arc;
#   macro   a WHILE loop of one move per pass: a row number by FIX, the
#           direction of odd rows flipped by an IF, SIN, COS, ABS and
#           arithmetic for Y, Z and the feed;
#   g81/g83 grids of BLOCKS / 10 holes under G81 and G83 (six pecks a hole),
#           ended by M30 (ours runs the shipped library's cycle and end
#           programs, as the controller does).
# Ours is `interp_plan_bench --rounds 1 --file` (interpreter and planner,
# one run, the whole process with its start-up); the peer interprets only.
# The peer writes its canonical output through its output-file argument,
# `rs274 -g F /dev/null`, as it runs best: on standard output it makes three
# write calls per output line, which would charge it for writing, not for
# interpreting. Each program runs RUNS times, ours and the
# peer's alternately, both pinned to one core; the table gives the medians of
# CPU time (user + system), wall time and peak resident memory, and the
# ratio of the CPU medians (and of the wall medians).
#
# Ours exits non-zero on a run that logs an error or plans nothing, and the
# script stops there. The script never installs the peer (`apt-get install
# linuxcnc-uspace` brings it); without an `rs274` on PATH it prints our
# figures alone.
#
#   bench/compare_peer.sh [BUILD_DIR]      (default build/release)
#   CORE=7 RUNS=5 BLOCKS=100000 bench/compare_peer.sh
#   bench/compare_peer.sh --write DIR      (only writes the ten programs into
#                                           DIR, for callgrind and the like)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
write_to=
if [[ ${1:-} == --write ]]; then
  write_to=${2:?"compare_peer: --write needs a folder"}
  set -- "$here/build/release"
fi
build=${1:-$here/build/release}
core=${CORE:-7}
runs=${RUNS:-5}
blocks=${BLOCKS:-100000}
ours=$build/bench/interp_plan_bench

if [[ -z $write_to && ! -x $ours ]]; then
  echo "compare_peer: $ours not built (cmake --build $build --target interp_plan_bench)" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]] || ! command -v python3 >/dev/null 2>&1; then
  echo "compare_peer: GNU time (/usr/bin/time) and python3 are needed for CPU time and peak memory" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_peer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- programs ---------------------------------------------------------------------

# Three-axis raster: rows of 1,000 moves of 0.02 mm along X (20 mm), rows
# 0.1 mm apart; Z = 0.5 sin(18 x) cos(9 y) - 1 (degrees). A row begins with a
# step-over to its start at F300 and its first cutting move carries the
# row's feed. The macro program below moves through the same points.
raster() {  # $1: header line, $2: end line
  awk -v n="$blocks" -v head="$1" -v tail="$2" 'BEGIN {
    if (head != "") print head
    print "G90 G17 G21 G40 G49 G54 G0 X0 Y0 Z1"
    print "G1 Z-1 F300"
    d = atan2(0, -1) / 180
    row = 0; col = 0
    for (i = 0; i < n; ++i) {
      if (col == 1000) { row++; col = 0 }
      y = row * 0.1
      if (col == 0 && row > 0) {
        x = (row % 2 == 1) ? 20 : 0
        printf "G1 X%d Y%.3f Z%.4f F300\n", x, y, 0.5 * sin(18 * x * d) * cos(9 * y * d) - 1
        col++
        continue
      }
      x = (row % 2 == 0) ? col * 0.02 : 20 - col * 0.02
      z = 0.5 * sin(18 * x * d) * cos(9 * y * d) - 1
      if (col == (row > 0)) printf "G1 X%.3f Z%.4f F%d\n", x, z, (row % 2 == 0) ? 1200 : 900
      else printf "G1 X%.3f Z%.4f\n", x, z
      col++
    }
    print tail
  }'
}

# Helical half circles of radius 1 about the Z axis, 0.001 mm down each.
arcs() {
  awk -v n="$blocks" -v head="$1" -v tail="$2" 'BEGIN {
    if (head != "") print head
    print "G90 G17 G21 G40 G49 G54 G0 X0 Y0 Z0"
    for (i = 0; i < n; ++i) {
      z = -(i + 1) * 0.001
      if (i % 2 == 0) printf "G2 X2 Y0 Z%.3f I1 J0 F1500\n", z
      else printf "G2 X0 Y0 Z%.3f I-1 J0 F1500\n", z
    }
    print tail
  }'
}

# Hole grids: BLOCKS / 10 holes in rows of 100, 2 mm apart, one hole a
# block under a canned cycle: G81 (feed from R1 to Z-2, out at rapid) and
# G83 (pecks of 0.5 mm, six a hole), both returning to the start level
# (G98). Ours runs each hole as a call of the library's cycle program.
holes() {  # $1: header line, $2: cycle block, $3: end line
  awk -v n="$((blocks / 10))" -v head="$1" -v cycle="$2" -v tail="$3" 'BEGIN {
    if (head != "") print head
    print "G90 G17 G21 G40 G49 G54 G0 X0 Y0 Z5"
    print cycle
    for (i = 1; i < n; ++i) printf "X%d Y%d\n", (i % 100) * 2, int(i / 100) * 2
    print "G80"
    print tail
  }'
}

raster "%" "M30" >"$work/raster.nc"
holes "%" "G98 G81 X0 Y0 Z-2 R1 F300" "M30" >"$work/g81.nc"
holes "%" "G98 G83 X0 Y0 Z-2 R1 Q0.5 F300" "M30" >"$work/g83.nc"
holes "" "G98 G81 X0 Y0 Z-2 R1 F300" "M2" >"$work/g81.ngc"
holes "" "G98 G83 X0 Y0 Z-2 R1 Q0.5 F300" "M2" >"$work/g83.ngc"
arcs "%" "M30" >"$work/arcs.nc"
raster "" "M2" >"$work/raster.ngc"
arcs "" "M2" >"$work/arcs.ngc"

# One move per pass: x runs along a row of 20 mm and back on the next.
cat >"$work/macro.nc" <<EOF
%
G90 G17 G21 G40 G49 G54 G0 X0 Y0 Z1
G1 Z-1 F300
#100 = 0
WHILE [#100 LT $blocks] DO1
#101 = FIX[#100 / 1000]
#103 = [#100 - #101 * 1000] * 0.02
IF [#101 / 2 EQ FIX[#101 / 2]] GOTO 10
#103 = 20 - #103
N10 #104 = SIN[#103 * 18] * 0.5 * COS[#101 * 0.9] - 1
G1 X#103 Y[#101 * 0.1] Z#104 F[900 + ABS[#104] * 100]
#100 = #100 + 1
END1
M30
EOF

# The peer's dialect: numbered o-word loop and condition, every binary
# operation inside brackets.
cat >"$work/macro.ngc" <<EOF
G90 G17 G21 G40 G49 G54 G0 X0 Y0 Z1
G1 Z-1 F300
#100 = 0
o1 while [#100 LT $blocks]
#101 = FIX[#100 / 1000]
#103 = [[#100 - #101 * 1000] * 0.02]
o2 if [[#101 / 2] NE FIX[#101 / 2]]
#103 = [20 - #103]
o2 endif
#104 = [SIN[#103 * 18] * 0.5 * COS[#101 * 0.9] - 1]
G1 X#103 Y[#101 * 0.1] Z#104 F[900 + ABS[#104] * 100]
#100 = [#100 + 1]
o1 endwhile
M2
EOF

if [[ -n $write_to ]]; then
  mkdir -p "$write_to"
  cp "$work"/*.nc "$work"/*.ngc "$write_to"/
  exit 0
fi

# ---- measuring --------------------------------------------------------------------

# "cpu wall peak_kib" of one run, or "fail" when the command failed. CPU
# (user + system) from the kernel's account of the child (wait4, to the
# microsecond: GNU time prints 10 ms steps, a tenth of a short run), which
# here is GNU time with the command under it: its own share is about a
# millisecond, the same for both. Peak memory from GNU time (%M): Python's
# own pages would count in a child it spawned itself. The measuring Python
# runs pinned to the core, so both inherit it without a taskset of their
# own. Standard output goes to $1, standard error to err.log.
measure() {
  local out=$1
  shift
  taskset -c "$core" python3 - "$out" "$work/err.log" "$work/peak.txt" "$@" <<'PY'
import os, subprocess, sys, time
out, err, peak, cmd = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
with open(out, "wb") as o, open(err, "wb") as e:
    t0 = time.monotonic()
    p = subprocess.Popen(["/usr/bin/time", "-o", peak, "-f", "%x %M"] + cmd, stdout=o, stderr=e)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.monotonic() - t0
code, kib = open(peak).read().split()[-2:]
print("fail" if status != 0 or code != "0" else "%.4f %.4f %s" % (ru.ru_utime + ru.ru_stime, wall, kib))
PY
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

have_peer=0
if command -v rs274 >/dev/null 2>&1; then
  have_peer=1
else
  echo "compare_peer: no rs274 on PATH (apt-get install linuxcnc-uspace); our figures alone."
fi

declare -A title=([raster]="3-axis raster, F changes" [arcs]="helical arcs with F" [macro]="WHILE loop, IF, FIX"
  [g81]="G81 hole grid" [g83]="G83 hole grid, 6 pecks")

printf '\n%-25s | %-25s | %-25s | %s\n' "program (BLOCKS=$blocks)" "ours: CPU / wall / peak" \
  "rs274: CPU / wall / peak" "ratio CPU (wall)"
printf '%s\n' "--------------------------+---------------------------+---------------------------+-----------------"
status=0
for p in raster arcs macro g81 g83; do
  oc=() ow=() om=() pc=() pw=() pm=()
  for ((i = 0; i < runs; ++i)); do
    read -r c w m <<<"$(measure "$work/ours.log" "$ours" --rounds 1 --file "$work/$p.nc")"
    if [[ $c == fail ]] || grep -q "ERRORS LOGGED" "$work/ours.log"; then
      echo "compare_peer: ours failed or logged errors on $p.nc:" >&2
      cat "$work/ours.log" "$work/err.log" >&2
      exit 1
    fi
    oc+=("$c") ow+=("$w") om+=("$m")
    # What ours executed, as it counted it (the file's lines say nothing
    # of a loop's passes or a cycle's holes).
    ran=$(sed -n 's/.* \([0-9]*\) blocks run (\([0-9]*\) macro blocks \/ holes), nodes \([0-9]*\).*/\1 blocks run, \2 holes, \3 nodes planned/p' "$work/ours.log")
    if ((have_peer)); then
      read -r c w m <<<"$(measure /dev/null rs274 -g "$work/$p.ngc" /dev/null)"
      # It says "executing" on standard error; anything else is a complaint.
      if [[ $c == fail ]] || grep -qv '^executing$' "$work/err.log"; then
        echo "compare_peer: rs274 failed or complained on $p.ngc:" >&2
        head -5 "$work/err.log" >&2
        status=1
        have_peer=0
      else
        pc+=("$c") pw+=("$w") pm+=("$m")
      fi
    fi
  done
  mc=$(median "${oc[@]}") mw=$(median "${ow[@]}") mm=$(median "${om[@]}")
  ours_text=$(printf '%.3f s / %.3f s / %d MiB' "$mc" "$mw" $((${mm%.*} / 1024)))
  if ((have_peer)); then
    rc=$(median "${pc[@]}") rw=$(median "${pw[@]}") rm_=$(median "${pm[@]}")
    peer_text=$(printf '%.3f s / %.3f s / %d MiB' "$rc" "$rw" $((${rm_%.*} / 1024)))
    ratio=$(awk -v a="$rc" -v b="$mc" -v c="$rw" -v d="$mw" 'BEGIN {
      printf "%.1fx (%.1fx)", (b > 0 ? a / b : 0), (d > 0 ? c / d : 0) }')
  else
    peer_text="-" ratio="-"
  fi
  printf '%-25s | %-25s | %-25s | %s\n' "${title[$p]}" "$ours_text" "$peer_text" "$ratio"
  echo "  ours ran $ran"
  echo "  ours CPU: ${oc[*]}${pc:+; rs274 CPU: ${pc[*]}}"
done
echo
echo "medians of $runs alternated runs, both pinned to core $core (taskset), CPU = user + system (wait4), peak memory (GNU time);"
echo "ours: $ours --rounds 1 --file F; rs274 -g F /dev/null (its output-file argument)"
exit $status
