#!/usr/bin/env bash
# The checks of ./quil check, over a built tree (OUT is the build folder):
#   format    every C++ file formatted by clang-format with the root .clang-format (diffs shown)
#   includes  every #include "..." allowed by the layer table (tools/check-includes.sh)
#   codes     every message code in the C++ files written by its name, every literal code named
#             (tools/name-message-codes.py --check over the whole tree)
#   tidy      clang-tidy with the .clang-tidy files (the root's; tests/ leaves out one check) on
#             the .cpp files of the program, the host tools and the tests changed against main
#             (with --all: on all of them), through the builds' compile databases
# Usage: tools/check.sh OUT [--all]. Exits 1 when a check fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
all=0
[ "${2:-}" = "--all" ] && all=1
cd "$root"
jobs=$(nproc)
failed=()

# The C++ files of the repository, tracked or new.
cxx_files() {
  git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | while read -r f; do
    [ -f "$f" ] && echo "$f"
  done
}

check_format() {
  local bad f
  bad=$(cxx_files | xargs -P "$jobs" -n 16 sh -c \
    'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' format |
    sort)
  [ -z "$bad" ] && return 0
  for f in $bad; do
    clang-format "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - | head -n 40
  done
  echo "format: $(echo "$bad" | wc -l) file(s) not formatted (./quil format rewrites them)"
  return 1
}

# The system include folders of the mingw-w64 C++ compiler, for clang-tidy to parse the Windows
# build as that compiler does (clang does not find Debian's versioned "12-posix" folders itself).
mingw_includes() {
  echo | i686-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
    sed -n '/#include <...> search starts here/,/End of search list/p' |
    grep -E 'include/c\+\+|mingw32/include$' | sed 's/^ *//'
}

# The source files a build's compile database holds, relative to the root.
database_files() {
  sed -n 's#^ *"file": "'"$root"'/\(.*\)",\{0,1\}$#\1#p' "$out/$1/compile_commands.json" | sort -u
}

# The files to tidy, each with the build whose compile database holds it: the Windows build's
# for the program and every test it builds, the host build's for the host tools and the tests
# only it builds (the host tools' tests, the fuzz targets, the native benchmarks).
tidy_files() {
  local changed
  if [ $all = 1 ] || ! git rev-parse -q --verify main >/dev/null; then
    changed=$(cxx_files)
  else
    changed=$( (git diff --name-only "$(git merge-base main HEAD)" -- '*.cpp' '*.h';
                git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)
  fi
  local f windows host
  windows=$(database_files build-win) host=$(database_files host)
  for f in $changed; do
    f=${f%.h}; f=${f%.cpp}.cpp
    [ -f "$f" ] || continue
    case "$f" in
      tools/*) echo "host $f" ;;
      app/*|client/*|licence/*|logging/*|payload/*|footprint/*|removal/*|support/*|ui/*|win/*) echo "build-win $f" ;;
      tests/*)
        if grep -qxF "$f" <<<"$windows"; then echo "build-win $f"
        elif grep -qxF "$f" <<<"$host"; then echo "host $f"
        else echo "none $f"
        fi ;;
    esac
  done | sort -u
}

# One file through clang-tidy: DB is the build folder whose compile database holds it; its report
# goes to a file of its own in QUIL_TIDY_WORK.
tidy_one() {
  local db=$1 file=$2 args=() log
  [ "$db" = "build-win" ] && args=($QUIL_TIDY_WINDOWS)
  log="$QUIL_TIDY_WORK/$(echo "$file" | tr / _)"
  if [ "$db" = none ]; then
    echo "$PWD/$file:1:1: error: no build compiles it, so clang-tidy cannot check it" >> "$log.log"
    return 0
  fi
  if ! clang-tidy --quiet -p "$QUIL_TIDY_OUT/$db" "${args[@]}" "$file" > "$log.log" 2> "$log.err"; then
    echo "$PWD/$file:1:1: error: clang-tidy could not check it: $(grep -m 1 -i error "$log.err")" \
      >> "$log.log"
  fi
  return 0
}

check_tidy() {
  local list; list=$(tidy_files)
  if [ -z "$list" ]; then
    echo "tidy: no program file changed against main (--all tidies every file)"
    return 0
  fi
  local count; count=$(echo "$list" | wc -l)
  local work; work=$(mktemp -d)
  local windows="--extra-arg=--target=i686-w64-mingw32" dir
  for dir in $(mingw_includes); do windows+=" --extra-arg=-isystem$dir"; done
  # The compile databases as clang reads them: the Windows build's size options that only GCC
  # knows (its interprocedural cloning switched off, the objects for link-time optimisation that
  # carry their machine code too, cmake/windows.cmake) are left out.
  mkdir -p "$work/db/build-win" && ln -s "$out/host" "$work/db/host"
  sed -E 's/ -f(no-(ipa-sra|ipa-cp|declone-ctor-dtor)|fat-lto-objects)//g' "$out/build-win/compile_commands.json" \
    > "$work/db/build-win/compile_commands.json"
  export QUIL_TIDY_OUT=$work/db QUIL_TIDY_WORK=$work QUIL_TIDY_WINDOWS=$windows
  export -f tidy_one
  # As many at once as there are processors.
  echo "$list" | xargs -P "$jobs" -L 1 bash -c 'tidy_one "$@"' tidy
  # Each finding once (a header is tidied with every file that includes it), with the source path
  # in place of the path through the build's include folders.
  local report status
  report=$(cat "$work"/*.log 2>/dev/null | sed -E "s#$out/(build-win|host)/include/[a-z]+/#$root/#" |
    awk '/^\/.*:[0-9]+:[0-9]+: (warning|error):/ { keep = !($0 in seen); seen[$0] = 1; n += keep }
         keep { print } END { exit n > 0 }')
  status=$?
  rm -rf "$work"
  if [ $status -ne 0 ]; then
    echo "$report" | sed "s#$root/##"
    echo "tidy: findings in the $count file(s) tidied"
    return 1
  fi
  echo "tidy: $count file(s) clean"
}

run() {
  local name=$1 start=$SECONDS
  if "check_$name"; then echo "== $name: ok ($((SECONDS - start)) s)"; else
    echo "== $name: FAILED ($((SECONDS - start)) s)"; failed+=("$name"); fi
}

check_includes() { bash "$root/tools/check-includes.sh"; }

check_codes() {
  local said
  said=$(python3 "$root/tools/name-message-codes.py" --check) && return 0
  echo "$said"
  echo "codes: literal message codes where their names belong (tools/name-message-codes.py PATH rewrites them)"
  return 1
}

run format
run includes
run codes
run tidy
[ ${#failed[@]} -eq 0 ] || { echo "check failed: ${failed[*]}"; exit 1; }
