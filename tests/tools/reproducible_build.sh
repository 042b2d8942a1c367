# Two builds of the same sources give the same installer and client launcher, byte for byte: the
# sources (with the collector's) are copied to another folder and built a second time, later and
# under another path, for the two programs only; the host tools of the first build pack the
# resources. Then the PE time stamp is the build's time, which is SOURCE_DATE_EPOCH or else the
# time of the last commit.
set -euo pipefail
: "${QUIL_SOURCE:?}" "${QUIL_OUT:?}" "${QUIL_HOST_BUILD:?}" "${QUIL_GC_SOURCE:?}"
fail() { echo "FAIL: $*" >&2; exit 1; }

epoch=$(cat "$QUIL_OUT/build-win/generated/source_date_epoch.txt")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  [ "$epoch" = "$(git -C "$QUIL_SOURCE" log -1 --format=%ct)" ] || fail "the build's time $epoch is not the last commit's"
else
  [ "$epoch" = "$SOURCE_DATE_EPOCH" ] || fail "the build's time $epoch is not SOURCE_DATE_EPOCH"
fi

other=$(mktemp -d /tmp/quil-second-build.XXXXXX)
trap 'rm -rf "$other"' EXIT
src="$other/sources"
mkdir -p "$src/out/third_party"
(cd "$QUIL_SOURCE" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -C "$src" -xf -
cp -r "$QUIL_GC_SOURCE" "$src/out/third_party/"
gc="$src/out/third_party/$(basename "$QUIL_GC_SOURCE")"

# No git history in the copy: the time comes from the environment, as in a build from a tarball.
export SOURCE_DATE_EPOCH=$epoch
cmake -S "$src" -B "$src/out/build-win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-i686.cmake" \
  -DQUIL_GC_SOURCE="$gc" -DQUIL_HOST_BUILD="$QUIL_HOST_BUILD" >/dev/null
cmake --build "$src/out/build-win" -j "$(nproc)" --target QuillavonSetup QuillavonClient >/dev/null

status=0
for exe in QuillavonSetup QuillavonClient; do
  first="$QUIL_OUT/win/$exe.exe" second="$src/out/win/$exe.exe"
  if cmp -s "$first" "$second"; then
    echo "$exe.exe: identical, $(stat -c %s "$first") bytes, sha256 $(sha256sum < "$first" | cut -c1-16)"
  else
    echo "FAIL: $exe.exe differs in $(cmp -l "$first" "$second" | wc -l) bytes" >&2
    cmp -l "$first" "$second" | head -n 20 >&2
    status=1
  fi
  stamp=$(od -An -tu4 -j $(( $(od -An -tu4 -j 60 -N 4 "$first") + 8 )) -N 4 "$first" | tr -d ' ')
  [ "$stamp" = "$epoch" ] || { echo "FAIL: $exe.exe has the time stamp $stamp, not $epoch" >&2; status=1; }
  if grep -c -a -F -e "$QUIL_SOURCE" -e "$src" "$first" "$second" | grep -v ':0$' >&2; then
    echo "FAIL: a build folder's path is inside $exe.exe" >&2; status=1
  fi
done
exit $status
