#!/usr/bin/env bash
# Runs a real installation with the embedded default build under Wine and shows what it did:
# the exit code, the installation folder, the registry entries and the client's command lines.
set -uo pipefail
out=$1
bin="$out/build-win/bin"
winpath() { echo "Z:${1//\//\\}"; }
profile_appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
appdata_unix=$(winepath -u "$profile_appdata" 2>/dev/null)

echo "== Installer: $out/win/QuillavonSetup.exe ($(stat -c %s "$out/win/QuillavonSetup.exe") bytes)"
echo "== Running: QuillavonSetup.exe -silent -installonly"
result=$(wine "$bin/quil-run.exe" "$(winpath "$out/win/QuillavonSetup.exe") -silent -installonly" 600000 | tr -d '\r')
echo "   $result"
case "$result" in
  exit=3010) echo "   (3010: installed, client started)" ;;
  exit=3040) echo "   (3040: an unexpected error reached the top level)" ;;
esac

echo "== Installation folder under $profile_appdata"
if [ -n "$appdata_unix" ] && ls -d "$appdata_unix"/Quillavon* >/dev/null 2>&1; then
  for dir in "$appdata_unix"/Quillavon*; do
    echo "   $dir"
    (cd "$dir" && find . -type f -printf '     %-50P %10s bytes  %TY-%Tm-%Td %TH:%TM\n' | sort)
  done
else
  echo "   (none)"
fi

echo "== Registry (HKCU)"
for key in 'HKCU\Software\Quillavon' 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
  wine reg query "$key" /s 2>/dev/null | tr -d '\r' | grep -i -A12 quillavon | sed 's/^/   /' || true
done

for calls in "$appdata_unix"/Quillavon*/quillauncher-calls.txt; do
  [ -f "$calls" ] || continue
  echo "== The client was started with"
  tr -d '\r' < "$calls" | sed 's/^/   /'
done
