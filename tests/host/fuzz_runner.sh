# The fuzz runner fails a run in which a sanitizer reported an error: undefined behaviour is fatal
# in the fuzz builds, and a report the target survived still fails the run. ./quil fuzz
# (tools/fuzz.sh) fails when one of its targets finds a fault, and passes when none does.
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
"$probe" -runs=0 -artifact_prefix="$work/" "$work/overflow" > "$work/probe.txt" 2>&1 || status=$?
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

# ./quil fuzz over a folder of targets: the real probe that overflows on its seed and a stand-in
# that crashes fail it, each named; clean targets alone pass, and their new inputs are kept.
fuzz="$QUIL_SOURCE/tools/fuzz.sh"
mkdir -p "$work/targets" "$work/kept/fuzz_probe" "$work/grown"
cp "$probe" "$work/targets/fuzz_probe"
printf 'Uxyz' > "$work/kept/fuzz_probe/seed"
cat > "$work/targets/fuzz_crash" <<'SH'
#!/bin/sh
echo "==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011"
exit 1
SH
cat > "$work/targets/fuzz_clean" <<'SH'
#!/bin/sh
# The first folder libFuzzer is given is the one it adds new inputs to.
for arg; do
  case $arg in -*) ;; *) echo found > "$arg/new-input"; break ;; esac
done
echo "#2 INITED cov: 5 ft: 5 corp: 1/1b"
echo "Done 10 runs in 1 second(s)"
SH
chmod +x "$work/targets/fuzz_crash" "$work/targets/fuzz_clean"
status=0
bash "$fuzz" "$work/targets" "$work/kept" "$work/grown" 1 > "$work/fuzz.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "./quil fuzz ended with $status although two targets failed: $(cat "$work/fuzz.txt")"
grep -q '^fuzz: 2 of 3 targets found a fault: fuzz_crash fuzz_probe$' "$work/fuzz.txt" ||
  fail "the failed targets are not named: $(cat "$work/fuzz.txt")"
rm "$work/targets/fuzz_crash" "$work/targets/fuzz_probe"
bash "$fuzz" "$work/targets" "$work/kept" "$work/grown" 1 > "$work/fuzz.txt" 2>&1 ||
  fail "./quil fuzz failed on a clean target: $(cat "$work/fuzz.txt")"
[ -f "$work/grown/fuzz_clean/new-input" ] || fail "the new inputs of a clean run were not kept"
rm "$work/targets/fuzz_clean"
if bash "$fuzz" "$work/targets" "$work/kept" "$work/grown" 1 > "$work/fuzz.txt" 2>&1; then
  fail "./quil fuzz passed without a target"
fi
echo "./quil fuzz: fails when a target finds a fault, names it, passes when none does"
