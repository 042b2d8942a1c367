# The fuzz runner fails a run in which a sanitizer reported an error: undefined behaviour is fatal
# in the fuzz builds, and a report the target survived still fails the run.
set -euo pipefail
: "${QUIL_HOST_BUILD:?}" "${QUIL_SOURCE:?}"
runner="$QUIL_SOURCE/tests/fuzz/run_briefly.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUIL_FUZZ_SECONDS=2

# A target built like the real ones, with an input that overflows a signed integer.
probe="$QUIL_HOST_BUILD/fuzz-probes/undefined_behaviour_probe"
[ -x "$probe" ] || fail "no probe target at $probe"
mkdir -p "$work/overflow" "$work/harmless"
printf 'Uxyz' > "$work/overflow/seed"
printf 'abc' > "$work/harmless/seed"
status=0
"$probe" -runs=0 "$work/overflow" > "$work/probe.txt" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "undefined behaviour did not end the fuzz target: $(cat "$work/probe.txt")"
grep -q 'runtime error: signed integer overflow' "$work/probe.txt" || fail "no report: $(cat "$work/probe.txt")"
if bash "$runner" "$probe" "$work/overflow" > "$work/run.txt" 2>&1; then
  fail "the runner passed a run with undefined behaviour: $(cat "$work/run.txt")"
fi
grep -q 'signed integer overflow' "$work/run.txt" || fail "the runner hid the report: $(cat "$work/run.txt")"

# Stand-ins for a target that reports an error but ends with status 0, and for a clean one.
cat > "$work/recovering" <<'SH'
#!/bin/sh
echo "fuzz_x.cpp:1:2: runtime error: left shift of negative value -1"
echo "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior fuzz_x.cpp:1:2"
echo "Done 10 runs in 1 second(s)"
exit 0
SH
cat > "$work/clean" <<'SH'
#!/bin/sh
echo "#2 INITED cov: 5 ft: 5 corp: 1/1b"
echo "Done 10 runs in 1 second(s)"
exit 0
SH
chmod +x "$work/recovering" "$work/clean"
if bash "$runner" "$work/recovering" "$work/harmless" > "$work/run.txt" 2>&1; then
  fail "the runner passed a run that reported undefined behaviour"
fi
bash "$runner" "$work/clean" "$work/harmless" > "$work/run.txt" 2>&1 || fail "a clean run failed: $(cat "$work/run.txt")"
grep -q '^Done 10 runs' "$work/run.txt" || fail "the clean run's summary is missing"
echo "fuzz runner: fails on sanitizer reports"
