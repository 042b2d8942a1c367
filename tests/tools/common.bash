# Helpers of the build engineers' tools tests: the project's commands, a scratch folder, and
# installers run under Wine in the prefix of the test system (QUIL_WINE_SYSTEM) with their full
# exit code.
set -euo pipefail
: "${QUIL_SOURCE:?}" "${QUIL_OUT:?}" "${QUIL_TEST_BIN:?}"
source "$QUIL_SOURCE/tests/wine-systems.bash"
quil_wine_system "${QUIL_WINE_SYSTEM:-win7}" "$QUIL_OUT"
# Programs and Wine's own tools (reg, cmd, winepath) run with the system's loader.
wine() { command "$QUIL_WINE" "$@"; }
quil="$QUIL_SOURCE/quil"
pack="$QUIL_OUT/host/quil-pack"
installer="$QUIL_OUT/win/QuillavonSetup.exe"

fail() { echo "FAIL: $*" >&2; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }

scratch=$(mktemp -d /tmp/quil-tools-test.XXXXXX)
cleanups=()
cleanup() {
  local step
  for step in "${cleanups[@]}"; do eval "$step" || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# run_installer FILE ARGUMENTS...: the installer's full 32-bit exit code, read on the Windows
# side; "none" when it did not end within two minutes. The output goes to a file, never a pipe,
# since the client the installer starts inherits it.
run_installer() {
  local file=$1
  shift
  (cd "$scratch" && wine "$QUIL_TEST_BIN/quil-run.exe" "$(winpath "$file") $*" 120000 > "$scratch/run.txt")
  sed -n 's/^exit=//p' "$scratch/run.txt" | tr -d '\r'
}

# expect_exit CODE FILE ARGUMENTS...
expect_exit() {
  local want=$1 got
  shift
  got=$(run_installer "$@")
  [ "$got" = "$want" ] || fail "$(basename "$1") ${*:2}: exit code $got, expected $want"
}

# The Wine user's Application Data and Start-menu programs folders as Linux paths.
wine_folder() { wine winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r'; }
