# Once the settings resource is read, an error that reaches the top level is shown in the user's
# language through the localized message box: caption "InstallDialogCaption", text
# "ErrorDuringInstallation" with the error; the run ends with 3040 after the box is answered.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
trap 'rm -rf "$work"' EXIT
caption="Farview HD™ App"

wine "$QUIL_TEST_BIN/quil-run.exe" "$(winpath "$QUIL_OUT/win/QuillavonSetup.exe")" 60000 \
  > "$work/run.txt" 2>/dev/null &
runner=$!
id=$(wait_window "$caption" 30) || fail "no localized error box appeared"
sleep 0.5
screenshot localized_error_box
text=$(wine "$QUIL_TEST_BIN/quil-probe.exe" window-text "$caption" | tr -d '\r')
case "$text" in
  "An error occured during installation: quillavon.Kiln"*) ;;
  *) fail "unexpected box text: $text" ;;
esac
xdotool windowfocus --sync "$id" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait "$runner" || true
grep -qx 'exit=3040' <(tr -d '\r' < "$work/run.txt") || fail "exit code: $(cat "$work/run.txt")"
echo "box text: $text"
