# quil-pack list --installer reads a PE file on Linux: the built installer lists its program,
# manifest, icon, signature, each resource with its file offset and size, and both resources; a
# file that is no installer of ours, a truncated program and resources that fail the installer's
# readers give exit 1 with the file and the reason.
source "$(dirname "$0")/common.bash"

"$pack" list --installer "$installer" > "$scratch/list.txt" || fail "the built installer does not list"
for line in "^program: PE32, Intel 80386, Windows GUI, $(stat -c %s "$installer") bytes$" \
            '^manifest: resource 1, execution level "asInvoker", uiAccess "false"$' \
            '^icon 10000: 48x48 32 bpp, 32x32 32 bpp, 16x16 32 bpp$' \
            '^signature: none$' \
            '^== payload archive (RT_RCDATA 10700)$' \
            '^QuillavonClient.exe	[0-9]*	1408000000000	2014-08-14 07:06:40.000 UTC$' \
            '^== settings resource (RT_RCDATA 10800)$' \
            '^languages: 13$'; do
  grep -q "$line" "$scratch/list.txt" || fail "no line $line"
done
# The listings are those of the resources themselves.
"$pack" list --payload "$QUIL_OUT/build-win/resources/payload.bin" > "$scratch/payload.txt"
sed -n '/^== payload/,/^== settings/p' "$scratch/list.txt" | sed '1d;$d' | cmp -s - "$scratch/payload.txt" ||
  fail "the payload listing differs from list --payload"
# Each resource at its file offset: the bytes there are the build's resources, and the entries
# are those the Windows side finds (quil-image, through FindResource).
for resource in 10700:payload.bin 10800:settings.bin; do
  id=${resource%%:*} built="$QUIL_OUT/build-win/resources/${resource#*:}"
  line=$(grep "^resource 10/$id/0: offset 0x[0-9a-f]*, [0-9]* bytes$" "$scratch/list.txt") ||
    fail "no offset line for $id"
  offset=$(sed 's/.*offset 0x\([0-9a-f]*\),.*/\1/' <<<"$line") size=$(sed 's/.*, \([0-9]*\) bytes$/\1/' <<<"$line")
  [ "$size" = "$(stat -c %s "$built")" ] || fail "resource $id: $size bytes, the build's has $(stat -c %s "$built")"
  cmp -s -i "$((16#$offset)):0" -n "$size" "$installer" "$built" ||
    fail "resource $id: the bytes at 0x$offset are not the build's"
done
wine "$QUIL_TEST_BIN/quil-image.exe" resources "$(winpath "$installer")" | tr -d '\r' |
  awk '{print "resource " $1 "/" $2 "/" $3 ": " $4 " bytes"}' | sort > "$scratch/windows.txt"
sed -n 's/^\(resource [^:]*: \)offset 0x[0-9a-f]*, /\1/p' "$scratch/list.txt" | sort |
  cmp -s - "$scratch/windows.txt" || fail "the resources differ from Windows': $(cat "$scratch/windows.txt")"
echo "the built installer: $(sed -n 2,4p "$scratch/list.txt" | tr '\n' ';')"

# refused FILE MESSAGE
refused() {
  local status=0
  "$pack" list --installer "$1" > "$scratch/out.txt" 2> "$scratch/err.txt" || status=$?
  [ $status = 1 ] || fail "$(basename "$1"): exit $status"
  grep -qF "$2" "$scratch/err.txt" || fail "$(basename "$1"): $(cat "$scratch/err.txt")"
  [ ! -s "$scratch/out.txt" ] || fail "$(basename "$1"): listed something"
}
refused "$QUIL_OUT/win/QuillavonClient.exe" "not an installer of ours: it carries no payload archive (language-neutral RT_RCDATA 10700)"
refused "$QUIL_SOURCE/README.md" 'not a Windows program: no "MZ" at the start'
head -c 100000 "$installer" > "$scratch/truncated.exe"
refused "$scratch/truncated.exe" 'truncated: section ".text"'
size=$(stat -c %s "$installer")
head -c $((size - 1000)) "$installer" > "$scratch/short.exe"
refused "$scratch/short.exe" 'truncated: section ".reloc"'

# Resources put in by Windows (UpdateResource under Wine) that the installer's readers refuse.
patch() {
  printf "$3" > "$scratch/data.bin"
  wine "$QUIL_TEST_BIN/quil-patch.exe" "$(winpath "$installer")" "$(winpath "$1")" "$2" "$(winpath "$scratch/data.bin")" ||
    fail "quil-patch"
}
patch "$scratch/bad-payload.exe" 10700 '\0\0\0\5ab'
refused "$scratch/bad-payload.exe" "readString in Quilbuffer: 5 > 2"
patch "$scratch/bad-name.exe" 10700 '\0\0\0\6..\\abc\377\377\377\377\377\377\377\377\0\0\0\0'
refused "$scratch/bad-name.exe" 'Payload entry name is not a plain file name: ..\abc'
patch "$scratch/bad-settings.exe" 10800 '\0\0\0\1\0'
refused "$scratch/bad-settings.exe" "QuilBuffer not large enough (1) for readInt()"
echo "refused: a client program, a text file, two truncated programs, three bad resources"
