# ./quil package on a second content folder (tests/tools/branded: the environment BRAND, German
# and English, its own licences, Start-menu shortcuts and payload): the packaged installer keeps
# every other resource of the built one as Windows sees them, carries exactly what quil-pack
# writes for that folder, is executable, and installs and uninstalls under Wine as that content
# says. A bad content folder (a FIFO, a device or a generated name in the payload, a name that
# cannot end a file name) names the file and line in one sentence and leaves an existing OUT as
# it was; an OUT that is a folder is refused and stays.
source "$(dirname "$0")/common.bash"

# The commands' usage, for --help, on standard output with exit code 0.
for command in "" sign package; do
  "$quil" $command --help > "$scratch/help.out" 2>&1 || fail "./quil $command --help failed"
  grep -q "^usage: ./quil ${command:+$command }" "$scratch/help.out" ||
    fail "./quil $command --help: $(cat "$scratch/help.out")"
done

content="$scratch/branded"
cp -r "$QUIL_SOURCE/tests/tools/branded" "$content"
cp "$QUIL_OUT/win/QuillavonClient.exe" "$content/payload/QuillavonClientBRAND.exe"
branded="$scratch/LumenSetup.exe"
"$quil" package "$content" "$branded" > "$scratch/package.out" 2>&1 || fail "package: $(cat "$scratch/package.out")"
grep -q "^packaged: $branded" "$scratch/package.out" || fail "$(cat "$scratch/package.out")"
# A program to run, executable for whom the umask allows.
[ "$(stat -c %a "$branded")" = "$(printf '%o' $((0777 & ~$(umask))))" ] ||
  fail "the packaged installer has the mode $(stat -c %a "$branded")"

# A program a Linux tool reads as one, with its base's alignments.
case "$(file -b "$branded")" in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) fail "file: $(file -b "$branded")" ;;
esac
objdump -p "$branded" > "$scratch/objdump.txt" || fail "objdump cannot read the packaged installer"
for field in FileAlignment SectionAlignment; do
  [ "$(grep "^$field" "$scratch/objdump.txt")" = "$(objdump -p "$installer" | grep "^$field")" ] ||
    fail "$field changed"
done
grep -q "^Entry 2 .* Resource Directory \[.rsrc\]" "$scratch/objdump.txt" || fail "objdump finds no resources"

# What Windows finds: every resource of the built installer, the two of ours with new sizes;
# the two are byte for byte what quil-pack writes for the folder.
image() { wine "$QUIL_TEST_BIN/quil-image.exe" "$@" | tr -d '\r'; }
image resources "$(winpath "$installer")" | grep -v '^10 10[78]00 0 ' > "$scratch/base-resources.txt"
image resources "$(winpath "$branded")" > "$scratch/branded-resources.txt"
grep -v '^10 10[78]00 0 ' "$scratch/branded-resources.txt" | cmp -s - "$scratch/base-resources.txt" ||
  fail "other resources differ: $(diff "$scratch/base-resources.txt" "$scratch/branded-resources.txt")"
"$pack" payload "$scratch/payload.bin" --times "$content/payload-times.txt" "$content/payload"
"$pack" settings "$scratch/settings.bin" "$content"
for id in 10700 10800; do
  image resource "$(winpath "$branded")" 10 $id "$(winpath "$scratch/$id.bin")" || fail "no resource $id"
done
cmp -s "$scratch/10700.bin" "$scratch/payload.bin" || fail "the payload Windows loads is not the folder's"
cmp -s "$scratch/10800.bin" "$scratch/settings.bin" || fail "the settings Windows loads are not the folder's"
"$pack" list --installer "$branded" > "$scratch/list.txt"
grep -q '^environmentName: "BRAND"$' "$scratch/list.txt" || fail "list: no BRAND"
grep -q '^languages: 2$' "$scratch/list.txt" || fail "list: not two languages"
echo "resources as Windows finds them: the base's, with the folder's payload and settings"

# Installed under Wine: files, licence, record, entry, shortcuts, the started client; the
# Wine user is English (0x0409), so the English block wins over the default German one.
appdata=$(wine_folder %APPDATA%)
folder="$appdata/Quillavon/Quillavon Streaming ServicesBRAND"
# The names of the product carry the environment name, so that they never name another
# environment's installation.
menu="$appdata/Microsoft/Windows/Start Menu/Programs/Lumen Stream BRAND"
key='HKCU\Software\Quillavon\Quillavon Streaming ServicesBRAND'
entry='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillavon Streaming ServicesBRAND'
cleanups+=("run_installer '$branded' -silent -uninstall -accepteulaalways >/dev/null; rm -rf '$folder'")
expect_exit 3010 "$branded" -silent -accepteulaalways -installonly
for f in lum-0200000-0-notes.txt lum-0200000-0-data.bin lum-0200000-0-module.xml QuillavonClientBRAND.exe; do
  cmp -s "$folder/$f" "$content/payload/$f" || fail "$f is not installed byte for byte"
done
[ "$(date -u -r "$folder/lum-0200000-0-notes.txt" +%s)" = 1500000000 ] || fail "the payload time was not kept"
cmp -s "$folder/eula.rtf" "$content/licences/0202020.en.rtf" || fail "eula.rtf is not the English licence"
printf '\357\273\277group:BRAND\r\n' | cmp -s - "$folder/quillauncher-global.txt" || fail "the group file"
grep -q 'QuillavonClientBRAND.exe" -inv:installer -launcherwait -installonly' "$folder/quillauncher-calls.txt" ||
  fail "the branded launcher was not started: $(cat "$folder/quillauncher-calls.txt" 2>/dev/null)"
wine reg query "$key" /s | tr -d '\r' > "$scratch/record.txt"
grep -q 'brand    REG_SZ    lumen' "$scratch/record.txt" || fail "the record template is not the folder's"
grep -q 'EulaId    REG_SZ    0202020.en' "$scratch/record.txt" || fail "the licence id: $(cat "$scratch/record.txt")"
grep -q 'LauncherExe    REG_SZ    QuillavonClientBRAND.exe' "$scratch/record.txt" || fail "the launcher name"
wine reg query "$entry" /v DisplayName | tr -d '\r' | grep -q 'REG_SZ    Lumen Stream BRAND$' || fail "the entry's name"
for link in "Lumen Stream BRAND" License "Uninstall Lumen Stream BRAND"; do
  [ -f "$menu/$link.lnk" ] || fail "no Start-menu shortcut $link"
done
echo "installed: payload, English licence, group file, record, entry and shortcuts of BRAND"

expect_exit 3010 "$branded" -silent -uninstall -accepteulaalways
for f in lum-0200000-0-notes.txt lum-0200000-0-data.bin lum-0200000-0-module.xml QuillavonClientBRAND.exe eula.rtf; do
  [ ! -e "$folder/$f" ] || fail "$f is left after the uninstallation"
done
[ ! -e "$menu" ] || fail "the Start-menu folder is left"
! wine reg query "$key" >/dev/null 2>&1 || fail "the product key is left"
! wine reg query "$entry" >/dev/null 2>&1 || fail "the uninstall entry is left"
rm -rf "$folder"  # the sample client's record of its starts is all that is left
cleanups=()
echo "uninstalled: files, shortcuts, record and entry gone"

# Bad content folders: one line that names the file (and line); the run never waits on a FIFO,
# and an OUT from an earlier run stays as it was, with nothing new beside it.
bad() {
  local what=$1 message=$2 folder="$scratch/bad" status=0
  rm -rf "$folder" && cp -r "$content" "$folder"
  eval "$3"
  echo stale > "$scratch/bad.exe"
  timeout 120 "$quil" package "$folder" "$scratch/bad.exe" > "$scratch/bad.out" 2>&1 || status=$?
  [ $status = 1 ] || fail "$what: exit status $status: $(cat "$scratch/bad.out")"
  grep -qF "$message" "$scratch/bad.out" || fail "$what: $(cat "$scratch/bad.out")"
  [ "$(wc -l < "$scratch/bad.out")" = 1 ] || fail "$what: more than one line: $(cat "$scratch/bad.out")"
  [ "$(cat "$scratch/bad.exe")" = stale ] || fail "$what: the earlier OUT was replaced"
  [ "$(ls "$scratch" | grep -c '^bad\.exe')" = 1 ] || fail "$what: left a file: $(ls "$scratch")"
}
bad "a missing text" "bad/texts/de.txt:19: text key StartMenuUninstall is missing" \
  "sed -i '/^StartMenuUninstall/d' \"\$folder/texts/de.txt\""
bad "a shortcut name with a folder" "bad/texts/en.txt:16: the text of ProductName names a shortcut" \
  "sed -i 's/^ProductName = .*/ProductName = ..\\\\\\\\Lumen/' \"\$folder/texts/en.txt\""
bad "an environment name with a folder" "bad/build.ini:4: the environment name \"../X\" holds \"/\", which separates folders" \
  "sed -i 's/^environmentName = .*/environmentName = ..\\/X/' \"\$folder/build.ini\""
bad "an environment name ending in a dot" "bad/build.ini:4: the environment name \"HE.\" ends in a dot or a space" \
  "sed -i 's/^environmentName = .*/environmentName = HE./' \"\$folder/build.ini\""
bad "an environment name with a star" "bad/build.ini:4: the environment name \"a*b\" holds \"*\", which Windows refuses in names" \
  "sed -i 's/^environmentName = .*/environmentName = a*b/' \"\$folder/build.ini\""
bad "no launcher" "bad/build.ini: the payload holds no launcher QuillavonClientBRAND.exe" \
  "rm \"\$folder/payload/QuillavonClientBRAND.exe\"; sed -i '/^QuillavonClientBRAND/d' \"\$folder/payload-times.txt\""
bad "a folder in the payload" "bad/payload/sub: a payload holds plain files only" \
  "mkdir \"\$folder/payload/sub\""
bad "a FIFO in the payload" "bad/payload/pipe: a FIFO, but a payload holds regular files only" \
  "mkfifo \"\$folder/payload/pipe\""
bad "a device in the payload" "bad/payload/zero: a device, but a payload holds regular files only" \
  "ln -s /dev/zero \"\$folder/payload/zero\""
bad "the licence's name in the payload" "bad/payload/eula.rtf: the installation writes eula.rtf itself" \
  "echo '{\\rtf1}' > \"\$folder/payload/eula.rtf\""
bad "an unknown setting" "bad/build.ini:12: unknown setting icon" "echo 'icon = lumen.ico' >> \"\$folder/build.ini\""

# An OUT that is a folder is refused before anything is made, and stays with what it holds.
mkdir -p "$scratch/taken.exe" && echo kept > "$scratch/taken.exe/inside.txt"
if "$quil" package "$content" "$scratch/taken.exe" > "$scratch/taken.out" 2>&1; then fail "packaged over a folder"; fi
grep -qxF "package: $scratch/taken.exe: a folder, which an output file cannot replace" "$scratch/taken.out" ||
  fail "an OUT folder: $(cat "$scratch/taken.out")"
[ "$(cat "$scratch/taken.exe/inside.txt")" = kept ] || fail "the OUT folder lost what it held"
echo "bad content folders and OUT paths: refused in one line naming the file, OUT as it was"
