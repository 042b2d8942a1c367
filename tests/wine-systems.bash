# The Windows systems the end-to-end and screen tests run on, each a private Wine prefix in out/
# with its own Wine server:
#   win7     32-bit Wine reporting Windows 7                    out/wine
#   win7-64  64-bit Wine reporting Windows 7, the installer in WOW64   out/wine64
#   winxp    32-bit Wine reporting Windows XP, with XP's profile folders   out/wine-xp
#   win10    64-bit Wine reporting Windows 10, the installer in WOW64  out/wine-win10
# Sourced by tests/wine-run, tests/wine-prefix, the screen tests and ./quil.

quil_wine_systems=(win7 win7-64 winxp win10)

# quil_wine_system SYSTEM OUT: exports the Wine environment of that system (WINEPREFIX, WINEARCH,
# the loader in QUIL_WINE, the X display of its tests when ./quil started one).
quil_wine_system() {
  local system=$1 out=$2
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  export QUIL_WINE_SYSTEM=$system
  case $system in
    win7) export WINEPREFIX="$out/wine" WINEARCH=win32 QUIL_WINE=wine; unset WINELOADER ;;
    # The /usr/bin/wine wrapper takes the 32-bit loader whenever it is installed, and that one
    # cannot make a 64-bit prefix; the 64-bit loader runs 32-bit programs through WOW64.
    win7-64) export WINEPREFIX="$out/wine64" WINEARCH=win64 QUIL_WINE=/usr/lib/wine/wine64
             export WINELOADER=/usr/lib/wine/wine64 ;;
    winxp) export WINEPREFIX="$out/wine-xp" WINEARCH=win32 QUIL_WINE=wine; unset WINELOADER ;;
    win10) export WINEPREFIX="$out/wine-win10" WINEARCH=win64 QUIL_WINE=/usr/lib/wine/wine64
           export WINELOADER=/usr/lib/wine/wine64 ;;
    *) echo "unknown test system: $system" >&2; return 1 ;;
  esac
  local display_var="QUIL_DISPLAY_${system//-/_}"
  [ -n "${!display_var:-}" ] && export DISPLAY=${!display_var}
  return 0
}
