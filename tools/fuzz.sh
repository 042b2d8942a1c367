#!/usr/bin/env bash
# ./quil fuzz: every fuzz target of a folder for SECONDS each, through the runner of the test run
# (tests/fuzz/run_briefly.sh) over the target's kept corpus and a corpus that grows from run to
# run. A target that crashes, leaks, times out or makes a sanitizer report fails the whole run.
# Usage: tools/fuzz.sh TARGET_FOLDER KEPT_CORPORA GROWN_CORPORA SECONDS (one folder per target
# in each corpus folder). Exits 1 when a target found a fault or there is no target.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=$1 kept=$2 grown=$3 seconds=$4
failed=()
ran=0
for target in "$targets"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  ran=$((ran + 1))
  echo "== $name for ${seconds}s"
  mkdir -p "$grown/$name"
  if ! QUIL_FUZZ_SECONDS=$seconds bash "$root/tests/fuzz/run_briefly.sh" "$target" \
      "$kept/$name" "$grown/$name"; then
    failed+=("$name")
  fi
done
if [ "$ran" = 0 ]; then
  echo "fuzz: $targets holds no fuzz target" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of $ran targets found a fault: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: $ran targets ran ${seconds}s each without a fault"
