# Once the settings resource is read, an error that reaches the top level is shown in the user's
# language through the localized message box: caption "InstallDialogCaption", text
# "ErrorDuringInstallation" with the error; the run ends with 3040 after the box is answered.
# The error: a payload whose first record is malformed, found before anything is changed.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
trap 'rm -rf "$work"' EXIT
caption="Farview HD™ App"
printf '\0\0\0\1a\0\0\0\0\0\0\0\0\377\377\377\377' > "$work/bad-payload.bin"
wine "$QUIL_TEST_BIN/quil-patch.exe" "$(winpath "$QUIL_OUT/win/QuillavonSetup.exe")" \
  "$(winpath "$work/setup.exe")" 10700 "$(winpath "$work/bad-payload.bin")" || fail "patching"

wine "$QUIL_TEST_BIN/quil-run.exe" "$(winpath "$work/setup.exe") -accepteulaalways" 60000 \
  > "$work/run.txt" 2>/dev/null &
runner=$!
answer_error_box "$caption" localized_error_box "$runner" "$work/run.txt" \
  "An error occured during installation: quillavon.Kiln1101: Payload entry a has the negative size -1"
