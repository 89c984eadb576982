#!/usr/bin/env bash
# Runs every fuzz target in $1 for $2 seconds, starting from its seed corpus
# (fuzz/corpus/<name>/ when present). Fails on the first crash.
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
  echo "fuzz $name: ${seconds}s"
  "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1 || {
    cat "$work/log"; echo "fuzz $name: FAILED"; exit 1; }
  rm -rf "$work"
done
