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
# The hook that makes a chosen change of an installation fail lives only in the test build of the
# installer, which names its variable; the shipped installer carries neither.
hook=$(printf 'QUIL_FAIL_CHANGE' | iconv -f ascii -t utf-16le | od -An -tx1 | tr -d ' \n')
for exe in "$QUIL_OUT/build-win/bin/QuillavonSetupFaults.exe:1" "$QUIL_OUT/win/QuillavonSetup.exe:0"; do
  file=${exe%:*} expected=${exe##*:}
  found=$(od -An -tx1 -v "$file" | tr -d ' \n' | grep -c "$hook" || [ $? = 1 ])
  if [ "$found" != "$expected" ]; then
    echo "FAIL: $file: the change hook's variable found $found times, expected $expected" >&2
    exit 1
  fi
done
echo "QuillavonSetup: no change hook"
