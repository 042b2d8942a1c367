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
answer_error_box "$caption" localized_error_box "$runner" "$work/run.txt"
