#!/usr/bin/env bash
# README.md's "PC keys" table, between its two keycard marker lines, against
# `keycard --table`, which reads the key maps; and `keycard --card`, which
# ./run prints, comes out whole. On a difference it shows it and how to
# bring README up to date.
# Arguments: keycard, README.md.
set -uo pipefail
keycard=$1 readme=$2
begin='<!-- keycard --table: begin -->'
end='<!-- keycard --table: end -->'
fail() {
  echo "FAIL: $*"
  exit 1
}
table=$("$keycard" --table) || fail "keycard --table failed"
grep -qxF -- "$begin" "$readme" && grep -qxF -- "$end" "$readme" || fail "README.md lacks the marker lines $begin / $end"
shown=$(awk -v b="$begin" -v e="$end" '$0 == e { inside = 0 } inside { print } $0 == b { inside = 1 }' "$readme")
if [[ "$shown" != "$table" ]]; then
  diff <(echo "$shown") <(echo "$table")
  fail "README.md's PC key table differs from the key maps (< README, > keycard --table); put keycard --table's output between the marker lines"
fi
card=$("$keycard" --card) || fail "keycard --card failed"
(($(wc -l <<<"$card") >= 10)) || fail "the card: $card"
echo "PASS"
