# Sourced by the scripts: one Wine prefix for the whole run, 64-bit, quiet, with the null display
# driver as fallback so that dialogs can be created without X.
QUARN_ROOT=${QUARN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$QUARN_ROOT/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the prefix (fresh when asked) and warms the wineserver so that Wine's background services
# do not inherit the test runner's output pipe.
quarn_wine_prefix() {
  local fresh=${1:-}
  if [ "$fresh" = fresh ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    (unset DISPLAY; wine wineboot -i </dev/null >/dev/null 2>&1) || true
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d 'x11,null' /f </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  wineserver -p 2>/dev/null || true   # already running is fine
  (unset DISPLAY; wine wineboot </dev/null >/dev/null 2>&1) || true
}

# Maps drive LETTER to the Unix folder DIR in the prefix (picked up live by Wine).
quarn_map_drive() {
  local letter=$1 dir=$2
  ln -sfn "$dir" "$WINEPREFIX/dosdevices/${letter,,}:"
}
