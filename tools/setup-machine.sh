#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine. Quick when all is there.
set -euo pipefail
need_pkgs=(mingw-w64 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 cmake ninja-build wine wine32:i386 wine64
           xvfb xdotool x11-apps imagemagick dpkg-dev unicode-data googletest libbenchmark-dev
           clang clang-format clang-tidy libclang-rt-14-dev liblnk-utils libxml2-utils file
           fonts-wqy-microhei osslsigncode openssl
           nsis python3 python3-yaml python3-jsonschema linux-perf)
missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
has_src=0
grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null && has_src=1
has_i386=0
dpkg --print-foreign-architectures | grep -qx i386 && has_i386=1
if [ ${#missing[@]} -eq 0 ] && [ $has_src = 1 ] && [ $has_i386 = 1 ]; then exit 0; fi
if [ "$(id -u)" != 0 ]; then
  echo "setup: missing packages (${missing[*]}); run as root or install them" >&2; exit 1
fi
[ $has_i386 = 1 ] || dpkg --add-architecture i386
if [ $has_src = 0 ]; then
  # Debian's sources in deb822 form: add deb-src beside deb.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  done
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/; then
    [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/quil-src.list
  fi
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
