# Helpers of the screen tests: Wine programs of the build, windows found and answered with
# xdotool, screenshots under out/screens/.
set -euo pipefail
: "${QUIL_OUT:?}" "${QUIL_TEST_BIN:?}" "${DISPLAY:?screen tests need the X server that ./quil test starts}"
export WINEPREFIX=${WINEPREFIX:-$QUIL_OUT/wine} WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
screens="$QUIL_OUT/screens"
mkdir -p "$screens"

winpath() { echo "Z:${1//\//\\}"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_window TITLE [SECONDS]: prints the X window id once a window with that title is mapped.
wait_window() {
  local title=$1 limit=${2:-30} id
  for _ in $(seq $((limit * 5))); do
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

screenshot() { import -window root "$screens/$1.png"; }
