#!/usr/bin/env bash
# Runs one fuzz target for a few seconds over its kept corpus (regression inputs included), so
# that every target stays built and sound. QUIL_FUZZ_SECONDS sets the time. The run fails when the
# target fails or when any sanitizer reported an error, also one it recovered from.
set -euo pipefail
target=$1 corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"
status=0
"$target" -max_total_time="${QUIL_FUZZ_SECONDS:-5}" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$work" "$corpus" >"$work/output.txt" 2>&1 || status=$?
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
