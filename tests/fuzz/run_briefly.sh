#!/usr/bin/env bash
# Runs one fuzz target for a few seconds over its kept corpus (regression inputs included), so
# that every target stays built and sound. QUIL_FUZZ_SECONDS sets the time.
set -euo pipefail
target=$1 corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"
"$target" -max_total_time="${QUIL_FUZZ_SECONDS:-5}" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$work/" "$work" "$corpus" 2>&1 | tail -n 3
