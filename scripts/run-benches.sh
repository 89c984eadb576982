#!/usr/bin/env bash
# Runs every benchmark program in $1 (bench_*), each to its end whatever the
# others did, and ends with one line that lists each target as met or missed
# (the "target <program>/<name>: ...: met|MISSED" lines the programs print,
# see bench/RatioReporter.h). Fails when a target was missed or a program
# failed.
set -uo pipefail
dir=$1
shopt -s nullglob
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  "$b" 2>&1 | tee -a "$log"
  rc=${PIPESTATUS[0]}
  # A missed target is listed below; any other failure is named here.
  if [ "$rc" -ne 0 ] && ! grep -q "^target ${name#bench_}/.*: MISSED\$" "$log"; then failed+=("$name (exit $rc)"); fi
done
summary=$(awk '/^target [^:]+: .*: (met|MISSED)$/ {
    name = substr($0, 8); name = substr(name, 1, index(name, ": ") - 1)
    verdict = $NF == "met" ? "met" : "MISSED"
    n[verdict]++; list = list (list == "" ? "" : "; ") name " " verdict
  } END { printf "%d met, %d missed: %s", n["met"], n["MISSED"], list }' "$log")
missed=$(grep -c '^target .*: MISSED$' "$log")
extra=""
[ ${#failed[@]} -gt 0 ] && extra=" (failed: ${failed[*]})"
echo
echo "bench targets: ${summary}${extra}"
[ "$missed" -eq 0 ] && [ ${#failed[@]} -eq 0 ]
