# quil-pack list --installer reads a PE file on Linux: the built installer lists its program,
# manifest, icon, signature and both resources; a file that is no installer of ours, a truncated
# program and resources that fail the installer's readers give exit 1 with the reason.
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
