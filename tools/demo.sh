#!/usr/bin/env bash
# Runs the installer built with the embedded default content under Wine and shows what it did:
# what it carries, the exit code, its log (made readable with the strings file), the
# installation folder and the client's command lines.
set -uo pipefail
out=$1
bin="$out/build-win/bin"
winpath() { echo "Z:${1//\//\\}"; }
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
work="$out/demo"
rm -rf "$work" && mkdir -p "$work"

echo "== The installer: out/win/QuillavonSetup.exe, $(stat -c %s "$out/win/QuillavonSetup.exe") bytes"
echo "-- payload (resource 10700):"
"$out/host/quil-pack" list --payload "$out/build-win/resources/payload.bin" | sed 's/^/   /'
echo "-- settings (resource 10800), first lines:"
"$out/host/quil-pack" list --settings "$out/build-win/resources/settings.bin" | head -n 12 | sed 's/^/   /'

echo
echo "== Running: QuillavonSetup.exe -silent -installonly -logfile   (in $work)"
result=$(cd "$work" && wine "$bin/quil-run.exe" "$(winpath "$out/win/QuillavonSetup.exe") -silent -installonly -logfile" 600000 | tr -d '\r')
echo "   $result"
case "$result" in
  exit=3010) echo "   3010: installed, client started" ;;
  exit=3040) echo "   3040: the run ended in the top-level error handling (see the log's ERROR record)" ;;
esac

for log in "$work"/log_*.txt; do
  [ -f "$log" ] || continue
  echo
  echo "== The log $(basename "$log"), read with the strings file (first 80 lines)"
  "$out/host/quil-logread" --strings "$out/win/setupwinnative-1406191.strings" "$log" | tr -d '\r' | head -n 80 | sed 's/^/   /'
done

echo
echo "== Installation folder under $appdata"
if [ -n "$appdata_unix" ] && ls -d "$appdata_unix"/Quillavon* >/dev/null 2>&1; then
  find "$appdata_unix"/Quillavon* -type f -printf '   %P  %s bytes\n' | sort
else
  echo "   (none)"
fi
for calls in "$appdata_unix"/Quillavon*/*/quillauncher-calls.txt "$appdata_unix"/Quillavon*/quillauncher-calls.txt; do
  [ -f "$calls" ] || continue
  echo "== The client was started with"
  tr -d '\r' < "$calls" | sed 's/^/   /'
done
