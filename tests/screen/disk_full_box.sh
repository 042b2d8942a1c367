# A payload file that finds the disk full is reported once, in the user's language, with what
# was written: "Could not write file P: the disk is full (wrote N of M bytes)", the path named
# once. The file is a link to the host's full device; Abort ends the run with 3030.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
appdata=$(wine winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
installdir="$appdata/Quillavon/Quillavon Streaming Services"
trap 'rm -f "$installdir/full.bin"; rmdir "$installdir" 2>/dev/null; rm -rf "$work"' EXIT
[ -d "$appdata" ] || fail "no Application Data folder"
# (The test prefix's own installation directory; the screen tests run alone.)
rm -rf "$installdir"
printf 'abcde' > "$work/full.bin"
"$QUIL_OUT/host/quil-pack" payload "$work/payload.bin" "$work/full.bin" || fail "packing"
wine "$QUIL_TEST_BIN/quil-patch.exe" "$(winpath "$QUIL_OUT/win/QuillavonSetup.exe")" \
  "$(winpath "$work/setup.exe")" 10700 "$(winpath "$work/payload.bin")" || fail "patching"
mkdir -p "$installdir"
ln -s /dev/full "$installdir/full.bin"
windir=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')'\Quillavon\Quillavon Streaming Services'

wine "$QUIL_TEST_BIN/quil-run.exe" "$(winpath "$work/setup.exe") -accepteulaalways" 60000 \
  > "$work/run.txt" 2>/dev/null &
runner=$!
caption="Farview HD™ App"
id=$(wait_window "$caption" 30) || fail "no box \"$caption\" appeared"
sleep 0.5
screenshot disk_full_box
text=$(wine "$QUIL_TEST_BIN/quil-probe.exe" window-text "$caption" | tr -d '\r')
expected="Could not write file $windir\\full.bin: the disk is full (wrote 0 of 5 bytes)"
[ "$text" = "$expected" ] || fail "unexpected box text: $text (expected: $expected)"
press_until_closed "$caption" "$id" a || fail "the box did not close on Abort"
wait "$runner" || true
grep -qx 'exit=3030' <(tr -d '\r' < "$work/run.txt") || fail "exit code: $(cat "$work/run.txt")"
echo "box text: $text"
