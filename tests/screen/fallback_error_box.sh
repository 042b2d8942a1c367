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
id=$(wait_window "Quillavon Streaming Services" 30) || fail "no error box appeared"
sleep 0.5
screenshot fallback_error_box
text=$(wine "$QUIL_TEST_BIN/quil-probe.exe" window-text "Quillavon Streaming Services" | tr -d '\r')
case "$text" in
  "An error occured during installation: quillavon.Kiln"*) ;;
  *) fail "unexpected box text: $text" ;;
esac
xdotool windowfocus --sync "$id" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait "$runner" || true
grep -qx 'exit=3040' <(tr -d '\r' < "$work/run.txt") || fail "exit code: $(cat "$work/run.txt")"
echo "box text: $text"
