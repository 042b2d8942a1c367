# quil-pack manifest: the winget manifest of the built installer and of a branded one (its own
# environment, names, licence and support page) field by field against the format's rules
# (tests/tools/winget_manifest_check.py); each installer installed under Wine with the manifest's
# silent switches makes the Add/Remove Programs entry the manifest describes. Bad input gets one
# plain sentence and no folder.
source "$(dirname "$0")/common.bash"

check="$QUIL_SOURCE/tests/tools/winget_manifest_check.py"
release=$(sed -n 's/^#define QUIL_RELEASE "\(.*\)"$/\1/p' "$QUIL_SOURCE/logging/build_release.h")
[ -n "$release" ] || fail "no release in logging/build_release.h"
url=https://downloads.quillavon.example/QuillavonSetup.exe

# The built installer.
"$pack" manifest --installer "$installer" --id Quillavon.FarviewHDApp --url "$url" \
  "$scratch/shipped" > "$scratch/out.txt" 2>&1 || fail "manifest: $(cat "$scratch/out.txt")"
grep -q "^wrote $scratch/shipped/Quillavon.FarviewHDApp.installer.yaml$" "$scratch/out.txt" ||
  fail "$(cat "$scratch/out.txt")"
python3 "$check" structure "$scratch/shipped" --installer "$installer" \
  --id Quillavon.FarviewHDApp --url "$url" --release "$release" \
  --product-code "Quillavon Streaming Services" --display-name "Farview HD™ App" \
  --licence-title "Terms of Use" \
  --licence-start $'Farview HD™ App Terms of Use\nThese Terms of Use govern your use of' \
  --support-page https://support.quillavon.example/install || fail "the built installer's manifest"
echo "the built installer's manifest holds what it should"

# A branded build whose English texts carry characters that mean something in YAML, a licence
# with quotes, a backslash and a tab, and a support page of its own.
content="$scratch/branded"
cp -r "$QUIL_SOURCE/tests/tools/branded" "$content"
cp "$QUIL_OUT/win/QuillavonClient.exe" "$content/payload/QuillavonClientBRAND.exe"
name="Lumen #1 'Stream' & {HD} [x]!"
sed -i -e "s/^ProductName = .*/ProductName = ${name//&/\\&}/" \
  -e 's|^InstallStandard = .*|InstallStandard = Please use the installer from https://lumen.example/help.|' \
  "$content/texts/en.txt"
printf '%s\n' '{\rtf1\ansi Lumen "Stream" terms: a\\b\tab c\par second: line\par}' \
  > "$content/licences/0202020.en.rtf"
branded="$scratch/LumenSetup.exe"
"$quil" package "$content" "$branded" > "$scratch/package.out" 2>&1 ||
  fail "package: $(cat "$scratch/package.out")"
"$pack" manifest --url https://lumen.example/LumenSetup.exe --id Lumen.Stream.Brand \
  --installer "$branded" "$scratch/branded-manifest" > "$scratch/out.txt" 2>&1 ||
  fail "manifest: $(cat "$scratch/out.txt")"
python3 "$check" structure "$scratch/branded-manifest" --installer "$branded" \
  --id Lumen.Stream.Brand --url https://lumen.example/LumenSetup.exe --release "$release" \
  --product-code "Quillavon Streaming ServicesBRAND" --display-name "$name BRAND" \
  --licence-title "Terms of UseBRAND" --licence-start $'Lumen "Stream" terms: a\\b\tc\nsecond: line' \
  --support-page https://lumen.example/help || fail "the branded installer's manifest"
echo "the branded installer's manifest holds its own names, licence and support page"

# Installed as winget installs it: the manifest's silent switches give its success code and the
# entry it describes; the uninstallation removes the entry.
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
appdata=$(wine_folder %APPDATA%)
for build in "shipped:$installer:Quillavon.FarviewHDApp:Quillavon Streaming Services" \
             "branded-manifest:$branded:Lumen.Stream.Brand:Quillavon Streaming ServicesBRAND"; do
  IFS=: read -r folder program id product <<<"$build"
  switches=$(python3 -c 'import sys, yaml; print(yaml.safe_load(open(sys.argv[1]))["InstallerSwitches"]["Silent"])' \
    "$scratch/$folder/$id.installer.yaml")
  cleanups+=("run_installer '$program' -silent -uninstall -accepteulaalways >/dev/null; rm -rf '$appdata/Quillavon/$product'")
  expect_exit 3010 "$program" $switches
  wine reg export "$uninstall_key\\$product" "$(winpath "$scratch/entry.reg")" /y >/dev/null 2>&1 ||
    fail "$id: no entry $product"
  python3 "$check" entry "$scratch/$folder" --id "$id" "$scratch/entry.reg" || fail "$id: the entry"
  expect_exit 3010 "$program" -uninstall -silent -accepteulaalways
  ! wine reg query "$uninstall_key\\$product" >/dev/null 2>&1 || fail "$id: the entry is left"
done
echo "installed with the manifests' switches: the entries they describe, gone after uninstalling"

# refused EXIT MESSAGE ARGUMENTS...: the exit code, the message on standard error, no output
# folder and nothing half made beside it.
refused() {
  local want=$1 message=$2 status=0
  shift 2
  rm -rf "$scratch/out"
  "$pack" manifest "$@" > "$scratch/stdout.txt" 2> "$scratch/stderr.txt" || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, expected $want: $(cat "$scratch/stderr.txt")"
  grep -qF -- "$message" "$scratch/stderr.txt" || fail "$*: $(cat "$scratch/stderr.txt")"
  [ "$want" = 2 ] || [ "$(wc -l < "$scratch/stderr.txt")" = 1 ] ||
    fail "$*: not one sentence: $(cat "$scratch/stderr.txt")"
  [ ! -s "$scratch/stdout.txt" ] || fail "$*: printed $(cat "$scratch/stdout.txt")"
  [ ! -e "$scratch/out" ] || fail "$*: made the folder"
  ! ls -d "$scratch"/out.part-* >/dev/null 2>&1 || fail "$*: left a half-made folder"
}
good=(--installer "$installer" --id Quillavon.FarviewHDApp --url "$url")
without_id=(--installer "$installer" --url "$url")

# An installer without a version resource (its type renumbered) and one with a damaged one.
python3 - "$installer" "$scratch" <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
optional = pe + 24
rva = struct.unpack_from("<I", data, optional + 96 + 2 * 8)[0]  # the resource directory
for i in range(struct.unpack_from("<H", data, pe + 6)[0]):
    header = optional + struct.unpack_from("<H", data, pe + 20)[0] + 40 * i
    size, address, raw_size, raw = struct.unpack_from("<IIII", data, header + 8)
    if address <= rva < address + max(size, raw_size):
        root = rva - address + raw
named, ids = struct.unpack_from("<HH", data, root + 12)
for entry in range(named, named + ids):
    if struct.unpack_from("<I", data, root + 16 + 8 * entry)[0] == 16:  # RT_VERSION, before 24
        struct.pack_into("<I", data, root + 16 + 8 * entry, 17)
open(sys.argv[2] + "/no-version.exe", "wb").write(data)
data = bytearray(open(sys.argv[1], "rb").read())
key = "VS_VERSION_INFO".encode("utf-16-le")
at = data.index(key)
data[at:at + len(key)] = "VS_VERSION_XXX_".encode("utf-16-le")
open(sys.argv[2] + "/damaged-version.exe", "wb").write(data)
EOF
"$pack" list --installer "$scratch/no-version.exe" >/dev/null || fail "the renumbered installer does not list"

# A build without English texts.
cp -r "$QUIL_SOURCE/tests/tools/branded" "$scratch/german"
cp "$QUIL_OUT/win/QuillavonClient.exe" "$scratch/german/payload/QuillavonClientBRAND.exe"
sed -i '/^en /d' "$scratch/german/languages.txt"
sed -i '/\.en$/d' "$scratch/german/licences.txt"
"$quil" package "$scratch/german" "$scratch/german.exe" > "$scratch/package.out" 2>&1 ||
  fail "package: $(cat "$scratch/package.out")"

mkdir "$scratch/full" && echo keep > "$scratch/full/a.yaml"
echo keep > "$scratch/file"
while IFS='|' read -r want message arguments; do
  eval "arguments=($arguments)"
  refused "$want" "$message" "${arguments[@]}"
done <<EOF
1|the package id "Quillavon" is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id Quillavon "\$scratch/out"
1|is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id "Quillavon.Farview HD" "\$scratch/out"
1|is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id Quillavon..App "\$scratch/out"
1|is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id a.b.c.d.e.f.g.h.i "\$scratch/out"
1|is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id Quillavon.$(printf 'x%.0s' {1..33}) "\$scratch/out"
1|is not of the form PUBLISHER.PRODUCT|"\${without_id[@]}" --id 'Quillavon.App/../x' "\$scratch/out"
1|is not UTF-8 text|"\${without_id[@]}" --id $'Quillavon.\xff' "\$scratch/out"
1|is no http:// or https:// address|--installer "\$installer" --id Q.A --url ftp://q.example/setup.exe "\$scratch/out"
1|is no http:// or https:// address|--installer "\$installer" --id Q.A --url "https://q.example/my setup.exe" "\$scratch/out"
1|is no http:// or https:// address|--installer "\$installer" --id Q.A --url https:// "\$scratch/out"
1|cannot be read|--installer "\$scratch/missing.exe" --id Q.A --url "\$url" "\$scratch/out"
1|not an installer of ours|--installer "\$QUIL_OUT/win/QuillavonClient.exe" --id Q.A --url "\$url" "\$scratch/out"
1|not a Windows program|--installer "\$QUIL_SOURCE/README.md" --id Q.A --url "\$url" "\$scratch/out"
1|the installer carries no version resource with a ProductVersion|--installer "\$scratch/no-version.exe" --id Q.A --url "\$url" "\$scratch/out"
1|the version resource does not start with VS_VERSION_INFO|--installer "\$scratch/damaged-version.exe" --id Q.A --url "\$url" "\$scratch/out"
1|the installer's settings have no English texts|--installer "\$scratch/german.exe" --id Q.A --url "\$url" "\$scratch/out"
1|exists and is not an empty folder|"\${good[@]}" "\$scratch/full"
1|exists and is not an empty folder|"\${good[@]}" "\$scratch/file"
1|that is to hold the output does not exist|"\${good[@]}" "\$scratch/missing/out"
2|usage:|"\${good[@]}"
2|usage:|--installer "\$installer" --id Q.A "\$scratch/out"
2|usage:|"\${good[@]}" --id Q.B "\$scratch/out"
2|usage:|"\${good[@]}" --name x "\$scratch/out"
2|usage:|"\${good[@]}" "\$scratch/out" "\$scratch/other"
EOF
[ "$(cat "$scratch/full/a.yaml")" = keep ] && [ "$(cat "$scratch/file")" = keep ] ||
  fail "a refused run changed what was there"
# An empty folder is taken.
mkdir "$scratch/empty"
"$pack" manifest "${good[@]}" "$scratch/empty" > /dev/null || fail "an empty folder is refused"
[ "$(ls "$scratch/empty" | wc -l)" = 3 ] || fail "the empty folder: $(ls "$scratch/empty")"
echo "refused: seven package ids, three addresses, six installers, three output folders, five command lines"
