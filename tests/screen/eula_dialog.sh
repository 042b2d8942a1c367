# The licence dialog of the shipped settings, shown by quil-eula: English and Chinese texts,
# centred on the screen; Alt+A (the accept mnemonic) accepts, Escape and Alt+D (the decline
# mnemonic) reject. Screenshots: out/screens/<system>/eula_dialog_*.png.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d "$QUIL_OUT/screen-XXXX")
trap 'rm -rf "$work"' EXIT

# Chinese texts need a font with their characters: the prefix links the WenQuanYi font of the
# machine set-up to the dialog and licence fonts, as a Chinese Windows links its own fonts.
[ -f /usr/share/fonts/truetype/wqy/wqy-microhei.ttc ] || fail "fonts-wqy-microhei is not installed"
for face in Tahoma Arial "Microsoft Sans Serif"; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 ||
    fail "could not link the Chinese font to $face"
done

# show LANGUAGE-ID TITLE KEY SHOT EXPECTED: shows the dialog, checks that it is centred, takes
# the screenshot, presses the key and checks the printed decision and the exit code.
show() {
  local language=$1 title=$2 key=$3 shot=$4 expected=$5 id runner geometry x y w h
  wine "$QUIL_TEST_BIN/quil-eula.exe" "$language" > "$work/out.txt" 2>/dev/null &
  runner=$!
  id=$(wait_window "$title" 60) || fail "no licence dialog \"$title\" appeared"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  # Centred on the 1024 x 768 screen (the title bar, drawn or not, moves it by a few pixels).
  [ $(( (x + w / 2 - 512) ** 2 )) -le 400 ] || fail "not centred horizontally: $x+$w"
  [ $(( (y + h / 2 - 384) ** 2 )) -le 900 ] || fail "not centred vertically: $y+$h"
  [ "$w" -gt 400 ] && [ "$h" -gt 250 ] || fail "too small: ${w}x$h"
  screenshot "$shot"
  press_until_closed "$title" "$id" "$key" || fail "\"$title\" did not close on $key"
  local rc=0
  wait "$runner" || rc=$?
  grep -qx "decision=$expected" <(tr -d '\r' < "$work/out.txt") || fail "$key: $(cat "$work/out.txt")"
  case $expected in accepted) [ $rc = 1 ] ;; rejected) [ $rc = 2 ] ;; esac || fail "exit code $rc"
  echo "$title, $key: $expected (${w}x$h at $x,$y)"
}

show 1033 "Terms of Use" alt+a eula_dialog_en accepted
show 1033 "Terms of Use" Escape eula_dialog_en_escape rejected
show 2052 "使用条款" alt+d eula_dialog_zhs rejected
show 2052 "使用条款" alt+a eula_dialog_zhs_accept accepted
