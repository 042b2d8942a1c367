# quil-logread gives a raw log the text the installer itself writes when it finds the strings
# file: one sample log, written by the installer's log file sink once without and once with the
# strings file (every code as a tag, in a description and in messages), must read the same.
set -euo pipefail
: "${QUIL_OUT:?}" "${QUIL_HOST_BUILD:?}" "${QUIL_TEST_BIN:?}" "${QUIL_SOURCE:?}"
source "$QUIL_SOURCE/tests/wine-systems.bash"
quil_wine_system "${QUIL_WINE_SYSTEM:-win7}" "$QUIL_OUT"
fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }
strings="$QUIL_OUT/win/setupwinnative-1406191.strings"
work=$(mktemp -d "$QUIL_OUT/logread-XXXX")
trap 'rm -rf "$work"' EXIT

"$QUIL_WINE" "$QUIL_TEST_BIN/quil-logsample.exe" "$(winpath "$work")" "$(winpath "$strings")" \
  || fail "the sample log could not be written"
raw="$work/raw/log_NORMAL_setupwinnative.txt"
readable="$work/readable/log_NORMAL_setupwinnative.txt"
[ -s "$raw" ] && [ -s "$readable" ] || fail "no sample logs"
grep -q '{%]' "$raw" || fail "the raw log holds no codes"
if grep -q '{%]' "$readable"; then fail "the installer left codes in its readable log"; fi

"$QUIL_HOST_BUILD/quil-logread" --strings "$strings" "$raw" > "$work/read.txt" \
  || fail "quil-logread failed"
if ! cmp -s "$work/read.txt" "$readable"; then
  diff <(tr -d '\r' < "$readable") <(tr -d '\r' < "$work/read.txt") | head -n 20 >&2 || true
  fail "quil-logread differs from the installer's own text (< installer, > quil-logread)"
fi
echo "quil-logread: $(wc -l < "$readable") lines as the installer writes them"
