#!/usr/bin/env bash
# Runs one fuzz target for a few seconds over its kept corpus (regression inputs included), so
# that every target stays built and sound. QUIL_FUZZ_SECONDS sets the time. New inputs go to
# GROWN_CORPUS when it is given (./quil fuzz), else they are dropped. The run fails when the
# target fails or when any sanitizer reported an error, also one it recovered from.
# Usage: run_briefly.sh TARGET CORPUS [GROWN_CORPUS]
set -euo pipefail
target=$1 corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grown=${3:-$work/corpus}
mkdir -p "$corpus" "$grown"
status=0
"$target" -max_total_time="${QUIL_FUZZ_SECONDS:-5}" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$grown" "$corpus" >"$work/output.txt" 2>&1 || status=$?
reports='runtime error:|ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer|ERROR: libFuzzer|WARNING: [A-Za-z]*Sanitizer'
if [ "$status" -ne 0 ] || grep -qE "$reports" "$work/output.txt"; then
  echo "FAIL: $(basename "$target") (exit status $status)" >&2
  grep -E -A 12 "$reports" "$work/output.txt" | head -n 60 >&2 || tail -n 40 "$work/output.txt" >&2
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] && echo "input: $(od -An -c "$artifact" | head -n 4)" >&2
  done
  exit 1
fi
tail -n 3 "$work/output.txt"
