# A file that a running program holds open (reading, and sharing only reading) can be neither
# removed nor written: the reinstallation asks "ErrorWritingFile"; once the program lets go,
# Retry writes the new version and the run ends with 3010. Nothing of the installation is then
# left for the restart, and a restart (wineboot -r carries out the list as Windows does when it
# starts) deletes nothing of it. Screenshot: out/screens/<system>/write_error_retry.png.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
setup=$(winpath "$QUIL_OUT/win/QuillavonSetup.exe")
run() { wine "$QUIL_TEST_BIN/quil-run.exe" "$setup $1" 120000 2>/dev/null | tr -d '\r'; }
cleanup() {
  touch "$work/release"
  run "-uninstall -silent -accepteulaalways" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

caption="Farview HD™ App"
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
installdir="$appdata\\Quillavon\\Quillavon Streaming Services"
library="kvt-1401100-0-libQuillavonClient.dll"
unixdir=$(wine winepath -u "$installdir" 2>/dev/null)

run "-uninstall -silent -accepteulaalways" >/dev/null
[ "$(run "-silent -accepteulaalways -installonly")" = exit=3010 ] || fail "the first installation"
wine "$QUIL_TEST_BIN/quil-probe.exe" hold "$installdir\\$library" "$(winpath "$work/release")" \
  > "$work/hold.txt" 2>/dev/null &
holder=$!
for _ in $(seq 150); do grep -q held "$work/hold.txt" 2>/dev/null && break; sleep 0.2; done
grep -q held "$work/hold.txt" || fail "could not hold the library"

wine "$QUIL_TEST_BIN/quil-run.exe" "$setup -accepteulaalways -installonly" 120000 \
  > "$work/run.txt" 2>/dev/null &
runner=$!
id=$(wait_window "$caption" 60) || fail "no write-error question appeared"
sleep 0.5
text=$(wine "$QUIL_TEST_BIN/quil-probe.exe" window-text "$caption" | tr -d '\r')
case "$text" in
  "Could not write file $installdir\\$library: "*) ;;
  *) fail "unexpected question: $text" ;;
esac
screenshot write_error_retry
touch "$work/release"
wait "$holder" || fail "the holder did not let go"
press_until_closed "$caption" "$id" r || fail "the question did not close on Retry"
wait "$runner" || true
grep -qx 'exit=3010' <(tr -d '\r' < "$work/run.txt") || fail "exit code: $(cat "$work/run.txt")"

pending=$(wine "$QUIL_TEST_BIN/quil-probe.exe" pending | tr -d '\r')
# This installation's folder itself or a path in it; other environments' installations (the
# packaging test's, in the same prefix) and other tests' folders of the same name (the removal
# tests schedule one in a temporary folder) are theirs.
if grep -iF -e "$installdir\\" -e "$installdir"$'\t' <<<"$pending"; then
  fail "the installation is left for deletion at the restart"
fi
cmp -s "$unixdir/$library" "$QUIL_SOURCE/content/payload/$library" || fail "the library is not the new one"

# The restart.
wine wineboot -r 2>/dev/null || fail "wineboot -r"
for name in "$library" QuillavonClient.exe eula.rtf kvt-1401100-0-module.xml; do
  [ -f "$unixdir/$name" ] || fail "$name is gone after the restart"
done
cmp -s "$unixdir/$library" "$QUIL_SOURCE/content/payload/$library" || fail "the library changed at the restart"
echo "question: $text"
