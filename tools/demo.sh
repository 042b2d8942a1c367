#!/usr/bin/env bash
# Runs the installer built with the embedded default content under Wine and shows what it did:
# what it carries (read from the PE file by quil-pack list --installer), the exit code, its log (made readable with the strings file), the
# installation folder and the client's command lines.
set -uo pipefail
out=$1
bin="$out/build-win/bin"
winpath() { echo "Z:${1//\//\\}"; }
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$appdata" 2>/dev/null)
work="$out/demo"
rm -rf "$work" && mkdir -p "$work"

echo "== The installer: out/host/quil-pack list --installer out/win/QuillavonSetup.exe (first 30 lines)"
"$out/host/quil-pack" list --installer "$out/win/QuillavonSetup.exe" | head -n 30 | sed 's/^/   /'

echo
explain() {
  case "$1" in
    exit=3010) echo "   3010: success" ;;
    exit=3020) echo "   3020: no licence acceptance" ;;
    exit=3021) echo "   3021: an installation exists and reinstalling was declined" ;;
    exit=3030) echo "   3030: the installation failed (reported)" ;;
    exit=3040) echo "   3040: the run ended in the top-level error handling (see the log's ERROR record)" ;;
    exit=3050) echo "   3050: another installer of this environment is running" ;;
  esac
}
run_setup() {
  echo
  echo "== Running: QuillavonSetup.exe $*   (in $work)"
  result=$(cd "$work" && wine "$bin/quil-run.exe" "$(winpath "$out/win/QuillavonSetup.exe") $*" 600000 | tr -d '\r')
  echo "   $result"
  explain "$result"
}

# A silent run needs the licence accepted in advance; without it nothing is changed.
run_setup -silent
run_setup -silent -accepteulaalways -installonly -logfile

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

echo
echo "== Registry: the Add/Remove Programs entry"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillavon Streaming Services' 2>/dev/null \
  | tr -d '\r' | sed -n '/REG_/s/^/   /p'
echo "== Registry: the product key (the product record as an element tree)"
wine reg query 'HKCU\Software\Quillavon\Quillavon Streaming Services' /s 2>/dev/null | tr -d '\r' \
  | grep -v '^$' | head -n 30 | sed 's/^/   /'

rm -f "$work"/log_*.txt
run_setup -uninstall -silent -accepteulaalways
echo "== After the uninstallation"
if ls -d "$appdata_unix"/Quillavon/Quillavon* >/dev/null 2>&1; then
  find "$appdata_unix"/Quillavon/Quillavon* -mindepth 1 -printf '   left: %P (not a file the installer knows)\n'
  # The sample client's record of its starts; the folder itself waits for the next restart.
  rm -rf "$appdata_unix"/Quillavon/Quillavon*
else
  echo "   installation folder: gone"
fi
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillavon Streaming Services' >/dev/null 2>&1 \
  && echo "   Add/Remove Programs entry: still there" || echo "   Add/Remove Programs entry: gone"
wine reg query 'HKCU\Software\Quillavon\Quillavon Streaming Services' >/dev/null 2>&1 \
  && echo "   product key: still there" || echo "   product key: gone"
