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
# The installer's file sections are page-aligned, so that Windows and Wine map its image (the
# payload resource with it) from the file rather than read it into memory.
align=$(i686-w64-mingw32-objdump -p "$QUIL_OUT/win/QuillavonSetup.exe" | awk '$1 == "FileAlignment" {print $2}')
if [ "$align" != 00001000 ]; then echo "FAIL: QuillavonSetup: file alignment ${align:-unknown}" >&2; exit 1; fi
i686-w64-mingw32-objdump -h "$QUIL_OUT/win/QuillavonSetup.exe" | awk '
  $1 ~ /^[0-9]+$/ && $6 != "00000000" && substr($6, 6) != "000" { print "FAIL: section " $2 " at file offset " $6; bad = 1 }
  END { exit bad }' >&2
echo "QuillavonSetup: file sections page-aligned"
