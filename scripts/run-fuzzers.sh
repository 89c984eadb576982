#!/usr/bin/env bash
# Runs every fuzz target in $1 for $2 seconds, starting from its seed corpus
# (fuzz/corpus/<name>/ when present), and prints how far each one's corpus
# and coverage (libFuzzer's "cov", edges of our libraries as well as of the
# target) grew past the seeds. Fails on the first crash.
set -euo pipefail
dir=$1; seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for f in "$dir"/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); name=${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "$here/fuzz/corpus/$name" ] && seeds+=("$here/fuzz/corpus/$name")
  "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
    cat "$work/log"; echo "fuzz $name: FAILED"; exit 1; }
  awk -v name="$name" -v s="$seconds" '
    /\tINITED / { for (i = 1; i < NF; i++) { if ($i == "cov:") c0 = $(i+1); if ($i == "corp:") { split($(i+1), a, "/"); n0 = a[1] } } }
    /\tDONE / { for (i = 1; i < NF; i++) { if ($i == "cov:") c1 = $(i+1); if ($i == "corp:") { split($(i+1), a, "/"); n1 = a[1] } } }
    END { printf "fuzz %s: %ss, corpus %s -> %s inputs, coverage %s -> %s\n", name, s, n0, n1, c0, c1 }' "$work/log"
  rm -rf "$work"
done
