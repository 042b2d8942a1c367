# An installer whose settings resource is malformed shows the English error box with no owner,
# ends with 3040 after the box is answered, and shows nothing with -silent.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
trap 'rm -rf "$work"' EXIT
printf 'not a settings resource' > "$work/bad-settings.bin"
wine "$QUIL_TEST_BIN/quil-patch.exe" "$(winpath "$QUIL_OUT/win/QuillavonSetup.exe")" \
  "$(winpath "$work/setup.exe")" 10800 "$(winpath "$work/bad-settings.bin")" || fail "patching"

wine "$QUIL_TEST_BIN/quil-run.exe" "$(winpath "$work/setup.exe")" 60000 > "$work/run.txt" 2>/dev/null &
runner=$!
answer_error_box "Quillavon Streaming Services" fallback_error_box "$runner" "$work/run.txt" \
  "An error occured during installation: quillavon.Kiln1101: QuilBuffer not large enough (19) for readBytes(1852797984)."
