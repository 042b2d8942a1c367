# Helpers of the screen tests: Wine programs of the build in the prefix of the test system
# (QUIL_WINE_SYSTEM), windows found and answered with xdotool, screenshots under
# out/screens/<system>/.
set -euo pipefail
: "${QUIL_OUT:?}" "${QUIL_TEST_BIN:?}" "${QUIL_SOURCE:?}"
source "$QUIL_SOURCE/tests/wine-systems.bash"
quil_wine_system "${QUIL_WINE_SYSTEM:-win7}" "$QUIL_OUT"
: "${DISPLAY:?screen tests need the X server that ./quil test starts}"
screens="$QUIL_OUT/screens/$QUIL_WINE_SYSTEM"
mkdir -p "$screens"

# Programs and Wine's own tools (reg, cmd, winepath) run with the system's loader.
wine() { command "$QUIL_WINE" "$@"; }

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

# press_until_closed TITLE ID KEY: presses the key in the window until it is gone; a key that
# arrives before the window has the keyboard focus (a loaded machine) is pressed again.
press_until_closed() {
  local title=$1 id=$2 key=$3
  for _ in $(seq 10); do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers "$key"
    for _ in $(seq 20); do
      xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || return 0
      sleep 0.2
    done
  done
  return 1
}

# answer_error_box CAPTION SCREENSHOT RUNNER-PID RUN-FILE TEXT: waits for the top-level error box
# with that caption, checks that its text is exactly TEXT (the error's kind and message, without
# the call stack the log keeps), answers it with Return and checks that the run (started with
# quil-run, output in RUN-FILE) ended with 3040.
answer_error_box() {
  local caption=$1 shot=$2 runner=$3 run=$4 expected=$5 id text
  id=$(wait_window "$caption" 30) || fail "no error box \"$caption\" appeared"
  sleep 0.5
  screenshot "$shot"
  text=$(wine "$QUIL_TEST_BIN/quil-probe.exe" window-text "$caption" | tr -d '\r')
  [ "$text" = "$expected" ] || fail "unexpected box text: $text"
  press_until_closed "$caption" "$id" Return || fail "the box \"$caption\" did not close on Return"
  wait "$runner" || true
  grep -qx 'exit=3040' <(tr -d '\r' < "$run") || fail "exit code: $(cat "$run")"
  echo "box text: $text"
}
