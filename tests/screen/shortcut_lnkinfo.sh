#!/usr/bin/env bash
# A shortcut made by createShortcut under Wine, read on the host by lnkinfo (liblnk-utils): the
# .lnk file itself must carry the target, arguments, working directory and icon.
set -euo pipefail
source "$QUIL_SOURCE/tests/wine-systems.bash"
quil_wine_system "${QUIL_WINE_SYSTEM:-win7}" "$QUIL_OUT"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

QUIL_LNK_OUT="Z:${folder//\//\\}" "$QUIL_WINE" "$QUIL_TEST_BIN/win_tests.exe" \
  --gtest_filter=ShortcutTest.ForTheHostCheck --gtest_brief=1 >/dev/null
link="$folder/Quillavon Check.lnk"
[ -s "$link" ] || { echo "no shortcut written"; exit 1; }

info=$(lnkinfo "$link")
field() { sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" <<<"$info" | head -n 1; }
failed=0
expect() {
  local actual; actual=$(field "$1")
  if [ "$actual" != "$2" ]; then
    echo "$1: expected '$2', got '$actual'"
    failed=1
  fi
}
expect "Local path" 'C:\windows\notepad.exe'
expect "Working directory" 'C:\windows'
expect "Command line arguments" '-installonly -silent'
expect "Icon location" 'C:\windows\system32\shell32.dll'
expect "Icon index" '7'
[ "$failed" = 0 ] || { echo "$info"; exit 1; }
echo "shortcut read back by lnkinfo"
