# The installer is a 32-bit GUI program for Intel 80386, the client launcher too.
set -euo pipefail
: "${QUIL_OUT:?}"
for exe in QuillavonSetup QuillavonClient; do
  desc=$(file -b "$QUIL_OUT/win/$exe.exe")
  case "$desc" in
    "PE32 executable (GUI) Intel 80386"*) echo "$exe: $desc" ;;
    *) echo "FAIL: $exe: $desc" >&2; exit 1 ;;
  esac
done
