# ./quil sign with a throwaway code-signing certificate made by openssl: the password reaches
# osslsigncode only through its file (not in any command line of the process list, not in the
# environment, not in the output); the signature verifies with osslsigncode and Windows-side
# (WinVerifyTrust under Wine); the signed installer still installs silently (3010); a copy with
# one byte changed no longer verifies; a wrong password or an unreachable time-stamp server
# signs nothing and leaves an existing OUT as it was; a file that `quil-pack list --installer`
# refuses is not signed, with its reason.
source "$(dirname "$0")/common.bash"

password="quil test $RANDOM-$RANDOM secret"
printf '%s\n' "$password" > "$scratch/password.txt"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillavon Test Signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature" \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/cert.pem" \
  -passout "file:$scratch/password.txt" -out "$scratch/signing.pfx"

# osslsigncode as the process list sees it: a stand-in first in PATH records its command line,
# its environment and every command line running at that moment, then becomes the real one.
real=$(command -v osslsigncode)
mkdir -p "$scratch/shim"
cat > "$scratch/shim/osslsigncode" <<SHIM
#!/bin/sh
printf '%s\n' "\$@" > "$scratch/argv.txt"
env > "$scratch/environment.txt"
for f in /proc/[0-9]*/cmdline; do tr '\0' ' ' < "\$f" 2>/dev/null; echo; done > "$scratch/processes.txt"
exec "$real" "\$@"
SHIM
chmod +x "$scratch/shim/osslsigncode"
signed="$scratch/signed.exe"
PATH="$scratch/shim:$PATH" "$quil" sign --pfx "$scratch/signing.pfx" \
  --password-file "$scratch/password.txt" "$installer" "$signed" > "$scratch/sign.out" 2>&1 ||
  fail "sign: $(cat "$scratch/sign.out")"
[ -f "$signed" ] || fail "no signed installer"
[ "$(stat -c %a "$signed")" = "$(printf '%o' $((0777 & ~$(umask))))" ] ||
  fail "the signed installer has the mode $(stat -c %a "$signed")"
grep -qx -- "-readpass" "$scratch/argv.txt" || fail "the password file was not handed over"
grep -qx -- "sha256" "$scratch/argv.txt" || fail "not signed with SHA-256"
grep -q "quil sign --pfx" "$scratch/processes.txt" || fail "the process list was not seen"
for seen in argv environment processes; do
  ! grep -qF "$password" "$scratch/$seen.txt" || fail "the password shows in the $seen of osslsigncode"
done
! grep -qF "$password" "$scratch/sign.out" || fail "the password shows in the output of sign"
echo "signed; the password was in no command line, environment or output"

osslsigncode verify -in "$signed" -CAfile "$scratch/cert.pem" > "$scratch/verify.txt" 2>&1 ||
  fail "osslsigncode verify: $(cat "$scratch/verify.txt")"
grep -q "Signature verification: ok" "$scratch/verify.txt" || fail "$(cat "$scratch/verify.txt")"
grep -q "Message digest algorithm  : SHA256" "$scratch/verify.txt" || fail "not a SHA-256 digest"
"$pack" list --installer "$signed" > "$scratch/list.txt" || fail "the signed installer does not list"
grep -q "^signature: present, Authenticode (PKCS #7 signed data)" "$scratch/list.txt" ||
  fail "list --installer: $(grep signature "$scratch/list.txt")"

# One byte of the code changed: the digest no longer matches.
changed="$scratch/changed.exe"
cp "$signed" "$changed"
printf '\125' | dd of="$changed" bs=1 seek=4096 conv=notrunc 2>/dev/null
! osslsigncode verify -in "$changed" -CAfile "$scratch/cert.pem" > "$scratch/verify.txt" 2>&1 ||
  fail "a changed copy still verifies"
grep -q "MISMATCH" "$scratch/verify.txt" || fail "$(cat "$scratch/verify.txt")"

# Windows-side. Wine checks the digest but, unlike Windows, trusts a self-signed certificate:
# the signed copy gives 0 there (CERT_E_UNTRUSTEDROOT 0x800b0109 on Windows without the
# certificate in its root store); a changed copy TRUST_E_BAD_DIGEST, an unsigned one
# TRUST_E_NOSIGNATURE.
trust() { wine "$QUIL_TEST_BIN/quil-image.exe" trust "$(winpath "$1")" | tr -d '\r' | sed -n 's/^trust=//p'; }
verdict=$(trust "$signed")
case "$verdict" in
  0x00000000|0x800b0109) ;;
  *) fail "WinVerifyTrust on the signed copy: $verdict" ;;
esac
[ "$(trust "$changed")" = 0x80096010 ] || fail "WinVerifyTrust on the changed copy: $(trust "$changed")"
[ "$(trust "$installer")" = 0x800b0100 ] || fail "WinVerifyTrust on the unsigned one: $(trust "$installer")"
echo "WinVerifyTrust: signed $verdict, changed 0x80096010, unsigned 0x800b0100"

# The signed copy installs, its resources read after the signature was appended. The sample
# client's record of its starts is left by the uninstallation; the folder goes with it, as the
# end-to-end tests expect no installation.
folder="$(wine_folder %APPDATA%)/Quillavon/Quillavon Streaming Services"
cleanups+=("run_installer '$signed' -silent -uninstall -accepteulaalways >/dev/null; rm -rf '$folder'")
expect_exit 3010 "$signed" -silent -accepteulaalways -installonly
cmp -s "$folder/QuillavonClient.exe" "$QUIL_OUT/win/QuillavonClient.exe" ||
  fail "the signed installer did not install the launcher"
expect_exit 3010 "$signed" -silent -uninstall -accepteulaalways
[ ! -e "$folder/QuillavonClient.exe" ] || fail "the uninstallation left the launcher"
rm -rf "$folder"
cleanups=()

# ./quil package --sign: the packaged installer comes out signed; a failed signing leaves none.
"$quil" package "$QUIL_SOURCE/content" "$scratch/packaged.exe" --sign --pfx "$scratch/signing.pfx" \
  --password-file "$scratch/password.txt" > "$scratch/package.out" 2>&1 || fail "package --sign: $(cat "$scratch/package.out")"
osslsigncode verify -in "$scratch/packaged.exe" -CAfile "$scratch/cert.pem" > "$scratch/verify.txt" 2>&1 ||
  fail "the packaged and signed installer does not verify"
if "$quil" package "$QUIL_SOURCE/content" "$scratch/unsigned.exe" --sign --pfx "$scratch/signing.pfx" \
    --password-file "$scratch/missing.txt" > "$scratch/package.out" 2>&1; then
  fail "package --sign without its password file"
fi
! ls "$scratch"/unsigned.exe* >/dev/null 2>&1 || fail "a failed package --sign left a file"

# ./quil package --sign with a wrong password: the OUT of an earlier run stays as it was.
printf 'not the password\n' > "$scratch/wrong.txt"
echo "an earlier build" > "$scratch/kept.exe"
if "$quil" package "$QUIL_SOURCE/content" "$scratch/kept.exe" --sign --pfx "$scratch/signing.pfx" \
    --password-file "$scratch/wrong.txt" > "$scratch/package.out" 2>&1; then
  fail "package --sign with a wrong password"
fi
grep -qxF "sign: $scratch/kept.exe was not signed: osslsigncode: Failed to parse PKCS#12 file: $scratch/signing.pfx (Wrong password?)" \
  "$scratch/package.out" || fail "the reason is missing: $(cat "$scratch/package.out")"
[ "$(cat "$scratch/kept.exe")" = "an earlier build" ] || fail "a failed package --sign replaced OUT"
[ "$(ls "$scratch" | grep -c '^kept\.exe')" = 1 ] || fail "a failed package --sign left a file"

# What the look inside refuses is not signed, with its reason: a 64-bit program (the optional
# header's magic made PE32+) and a program cut short.
pe=$(od -An -t u4 -j 60 -N 4 "$installer" | tr -d ' ')
cp "$installer" "$scratch/64-bit.exe"
printf '\013\002' | dd of="$scratch/64-bit.exe" bs=1 seek=$((pe + 24)) conv=notrunc 2>/dev/null
head -c 100000 "$installer" > "$scratch/short.exe"
for refused in "64-bit.exe:not a 32-bit Windows program: the optional header is PE32+ (64-bit)" \
               "short.exe:truncated: section \".text\"'s data"; do
  file=${refused%%:*} reason=${refused#*:} status=0
  "$quil" sign --pfx "$scratch/signing.pfx" --password-file "$scratch/password.txt" \
    "$scratch/$file" "$scratch/signed-$file" > "$scratch/out.txt" 2>&1 || status=$?
  [ $status = 1 ] || fail "$file: sign ended with $status"
  grep -qF "sign: $scratch/$file: $reason" "$scratch/out.txt" || fail "$file: $(cat "$scratch/out.txt")"
  [ ! -e "$scratch/signed-$file" ] || fail "$file was signed"
done
echo "a 64-bit and a truncated program: not signed, with the reason of list --installer"

# Failures sign nothing and leave OUT as it was.
set +e
"$quil" sign --pfx "$scratch/signing.pfx" --password-file "$scratch/wrong.txt" "$installer" "$scratch/no.exe" > "$scratch/out.txt" 2>&1
wrong=$?
"$quil" sign --pfx "$scratch/signing.pfx" --password-file "$scratch/password.txt" \
  --timestamp http://127.0.0.1:9/ "$installer" "$scratch/no.exe" >> "$scratch/out.txt" 2>&1
unreachable=$?
"$quil" sign --pfx "$scratch/missing.pfx" "$installer" "$scratch/no.exe" >> "$scratch/out.txt" 2>&1
missing=$?
"$quil" sign "$installer" "$scratch/no.exe" >> "$scratch/out.txt" 2>&1
usage=$?
echo "the installer before" > "$scratch/before.exe"
"$quil" sign --pfx "$scratch/signing.pfx" --password-file "$scratch/wrong.txt" "$installer" "$scratch/before.exe" >> "$scratch/out.txt" 2>&1
kept=$?
set -e
[ "$wrong $unreachable $missing $usage $kept" = "1 1 1 2 1" ] ||
  fail "exit codes wrong password $wrong, time stamp $unreachable, no certificate $missing, usage $usage, over a file $kept"
[ "$(cat "$scratch/before.exe")" = "the installer before" ] || fail "a failed signing replaced OUT"
grep -qF "sign: $installer was not signed: osslsigncode: Failed to parse PKCS#12 file" "$scratch/out.txt" ||
  fail "no reason for the wrong password: $(cat "$scratch/out.txt")"
grep -qF "sign: $installer was not signed: osslsigncode: HTTP failure" "$scratch/out.txt" ||
  fail "no reason for the time-stamp server: $(cat "$scratch/out.txt")"
[ ! -e "$scratch/no.exe" ] && ! ls "$scratch"/no.exe.* >/dev/null 2>&1 || fail "a failed signing left a file"
! grep -qF "$password" "$scratch/out.txt" || fail "the password shows in the output of a failure"
echo "wrong password, unreachable time-stamp server, missing certificate: exit 1, nothing written"
