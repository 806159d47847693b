#!/usr/bin/env bash
# Interpreter throughput side by side with a peer interpreter (LinuxCNC's
# `rs274 -g`, which interprets only), on three generated 100,000-block
# programs: a plain G1 raster, helical half circles of radius 1, and a WHILE
# loop of 100,000 passes with macro variables and arithmetic (written once in
# this controller's dialect and once in the peer's). Ours is
# `interp_plan_bench --rounds 1 --file` (interpreter and planner, one run,
# whole process). Each program runs three times, ours and the peer's
# alternately; the table gives the medians of CPU time (user + system), wall
# time and peak resident memory, and the ratio of CPU times.
#
# The peer runs only when an `rs274` is already on PATH: this script never
# installs it. Without one it says so and sets our figures beside the peer's
# recorded in issue 53 (one core of this machine type, whole process).
#
#   bench/compare_peer.sh [BUILD_DIR]      (default build/release)
#   CORE=7 bench/compare_peer.sh           (the core to pin both to; default 7)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
core=${CORE:-7}
ours=$build/bench/interp_plan_bench
blocks=100000
runs=3

if [[ ! -x $ours ]]; then
  echo "compare_peer: $ours not built (cmake --build $build --target interp_plan_bench)" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "compare_peer: GNU time (/usr/bin/time) is needed for CPU time and peak memory" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_peer.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- programs ---------------------------------------------------------------------

# Plain G1 raster: rows of 2,000 moves of 0.01 mm along X, 0.01 mm apart.
plain() {  # $1: header line, $2: end line
  awk -v n=$blocks -v head="$1" -v tail="$2" 'BEGIN {
    if (head != "") print head
    print "G90 G17 G21 G40 G49 G54 G1 X0 Y0 F600"
    for (i = 0; i < n; ++i) {
      row = int(i / 2000); col = i % 2000
      x = (row % 2 == 0 ? col + 1 : 2000 - col - 1) * 0.01
      printf "G1 X%.3f Y%.3f\n", x, row * 0.01
    }
    print tail
  }'
}

# Helical half circles of radius 1, 0.001 mm down each.
arcs() {
  awk -v n=$blocks -v head="$1" -v tail="$2" 'BEGIN {
    if (head != "") print head
    print "G90 G17 G21 G40 G49 G54 G1 X0 Y0 Z0 F3000"
    print "G91"
    for (i = 0; i < n; ++i) print (i % 2 == 0 ? "G2 X2 Y0 I1 J0 Z-0.001" : "G2 X-2 Y0 I-1 J0 Z-0.001")
    print tail
  }'
}

plain "%" "M30" >"$work/plain.nc"
arcs "%" "M30" >"$work/arcs.nc"
plain "" "M2" >"$work/plain.ngc"
arcs "" "M2" >"$work/arcs.ngc"

cat >"$work/macro.nc" <<EOF
%
G90 G17 G21 G40 G49 G54 G1 X0 Y0 Z0 F600
#100 = 0
WHILE [#100 LT $blocks] DO1
#101 = #100 * 0.01
#102 = SIN[#101 * 36] * 5 + COS[#101 * 12]
G1 X#101 Y#102 Z[-ABS[#102] / 10]
#100 = #100 + 1
END1
M30
EOF

# The peer's dialect: a numbered o-word loop, and every binary operation
# inside brackets.
cat >"$work/macro.ngc" <<EOF
G90 G17 G21 G40 G49 G54 G1 X0 Y0 Z0 F600
#100 = 0
o1 while [#100 LT $blocks]
#101 = [#100 * 0.01]
#102 = [SIN[#101 * 36] * 5 + COS[#101 * 12]]
G1 X#101 Y#102 Z[-ABS[#102] / 10]
#100 = [#100 + 1]
o1 endwhile
M2
EOF

# ---- measuring --------------------------------------------------------------------

# "cpu wall peak_kib" of one run, or "fail" when the command failed.
measure() {
  local out=$work/time.txt
  if ! taskset -c "$core" /usr/bin/time -o "$out" -f "%U %S %e %M" "$@" >"$work/run.log" 2>&1; then
    echo fail
    return
  fi
  awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$out"
}

median() {  # the middle of three numbers
  printf '%s\n' "$@" | sort -g | sed -n 2p
}

have_peer=0
if command -v rs274 >/dev/null 2>&1; then
  have_peer=1
else
  echo "compare_peer: no rs274 on PATH; the peer is not run (this script never installs it)."
  echo "compare_peer: its figures below are the ones recorded in issue 53 (CPU, one core, whole process)."
fi

# The peer's recorded CPU seconds, median of three, one core.
declare -A recorded=([plain]=0.85 [arcs]=1.05 [macro]=3.55)
declare -A title=([plain]="plain G1 raster" [arcs]="helical arcs, radius 1" [macro]="WHILE macro loop")

printf '\n%-24s | %-26s | %-26s | %s\n' "program ($blocks blocks)" "ours: CPU / wall / peak" \
  "rs274: CPU / wall / peak" "CPU ratio"
printf '%s\n' "-------------------------+----------------------------+----------------------------+----------"
status=0
for p in plain arcs macro; do
  oc=() ow=() om=() pc=() pw=() pm=()
  for ((i = 0; i < runs; ++i)); do
    read -r c w m <<<"$(measure "$ours" --rounds 1 --file "$work/$p.nc")"
    if [[ $c == fail ]]; then
      echo "compare_peer: ours failed on $p.nc:" >&2
      cat "$work/run.log" >&2
      exit 1
    fi
    if grep -q "ERRORS LOGGED" "$work/run.log"; then
      echo "compare_peer: ours logged errors on $p.nc:" >&2
      cat "$work/run.log" >&2
      status=1
    fi
    oc+=("$c") ow+=("$w") om+=("$m")
    if ((have_peer)); then
      read -r c w m <<<"$(measure rs274 -g "$work/$p.ngc")"
      if [[ $c == fail ]]; then
        echo "compare_peer: rs274 failed on $p.ngc" >&2
        status=1
        have_peer=0
      else
        pc+=("$c") pw+=("$w") pm+=("$m")
      fi
    fi
  done
  mc=$(median "${oc[@]}") mw=$(median "${ow[@]}") mm=$(median "${om[@]}")
  ours_text=$(printf '%.2f s / %.2f s / %d MiB' "$mc" "$mw" $((mm / 1024)))
  if ((have_peer)); then
    rc=$(median "${pc[@]}") rw=$(median "${pw[@]}") rm_=$(median "${pm[@]}")
    peer_text=$(printf '%.2f s / %.2f s / %d MiB' "$rc" "$rw" $((rm_ / 1024)))
  else
    rc=${recorded[$p]}
    peer_text=$(printf '%.2f s (recorded)' "$rc")
  fi
  ratio=$(awk -v a="$rc" -v b="$mc" 'BEGIN { printf "%.1fx", (b > 0 ? a / b : 0) }')
  printf '%-24s | %-26s | %-26s | %s\n' "${title[$p]}" "$ours_text" "$peer_text" "$ratio"
done
echo
echo "medians of $runs runs, both pinned to core $core; ours: $ours --rounds 1 --file"
exit $status
