#!/usr/bin/env bash
# A picture of the uninstall dialog for the record, and a check that it stands centred on the
# screen. Runs the relocated role (handle 0: no wait) with an install root on a mapped drive that
# nothing presses Uninstall for, on a Wine virtual desktop under Xvfb, then presses Exit.
# It uses a Wine prefix of its own, so that its X11 processes never share a wineserver with the
# other tests (which run on the null display driver); that server is ours to end.
# Usage: screenshot.sh <Uninstall.exe> <ui_driver.exe> <artifact folder>. Exit 77: skipped.
set -u
exe=$1 driver=$2 artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

export WINEPREFIX="${WINEPREFIX}-shot"
run=${QUARN_RUN_DIR:-$QUARN_ROOT/build/testrun}/screenshot
rm -rf "$run"; mkdir -p "$run/drive/NimbrelQuarn" "$artifacts"
cp "$exe" "$run/drive/NimbrelQuarn/Uninstall.exe"
cp "$driver" "$run/ui_driver.exe"

xvfb_pid=
cleanup() {
  # Only what this script started: its prefix's wineserver and its Xvfb.
  wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

(unset DISPLAY; quarn_wine_prefix) >/dev/null 2>&1
quarn_map_drive V "$run/drive"

width=800 height=600
display=
for n in $(seq 91 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 "${width}x${height}x24" -nolisten tcp >"$run/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && { display=":$n"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null; xvfb_pid=
done
[ -n "$display" ] || skip "Xvfb could not start on a free display"
export DISPLAY=$display

# The driver switches to the virtual desktop itself: a second "explorer /desktop=" call racing the
# first one's creation of the desktop can end up owning it and never return.
drv="$run/ui_driver.exe"
caption="Nimbrel Quarn Uninstall"
driver() { timeout 60 wine "$drv" --desktop shot "$@" 2>/dev/null | tr -d '\r'; }

wine explorer "/desktop=shot,${width}x${height}" 'V:\NimbrelQuarn\Uninstall.exe' /tmp 0 'V:\NimbrelQuarn' \
  >"$run/uninstall.log" 2>&1 &
rect=$(driver rect "$caption")
[ -n "$rect" ] || { echo "FAIL: the dialog did not show"; exit 1; }
sleep 2   # let the frame and the banner paint
import -display "$display" -window root "$artifacts/uninstall-dialog.png" || { echo "FAIL: import"; exit 1; }
echo "screenshot: $artifacts/uninstall-dialog.png"

read -r left top right bottom _ <<<"$rect"
echo "dialog $left,$top-$right,$bottom on a desktop of ${width}x${height}"
status=0
if [ $(( (width - (right - left)) / 2 )) -ne "$left" ] || [ $(( (height - (bottom - top)) / 2 )) -ne "$top" ]; then
  echo "FAIL: the dialog is not centred"; status=1
fi

# Exit, as a user would; the dialog must go away by itself.
driver click "$caption" 2 >/dev/null
[ "$(driver gone "$caption" 15000)" = gone ] || { echo "FAIL: Exit did not end the dialog"; status=1; }
[ -d "$run/drive/NimbrelQuarn" ] || { echo "FAIL: the install root went away"; status=1; }
exit $status
