#!/bin/sh
# Runs a program on a private X server: a 1920x1080 Xvfb display, with Qt's
# xcb platform, so that windows are really mapped, shaped and stacked and a
# screen grab shows what a user would see.
#
#   run-under-xvfb.sh <program> [arguments...]
#
# QX_XVFB_SCREEN gives another screen size (e.g. 1366x768x24) for tests of
# smaller screens. QX_XVFB_WM=openbox runs the program under that window
# manager (it must be installed; the run fails when it does not come up), so
# that windows are framed, activated and focused as on a user's desktop.
#
# When Xvfb is not installed the program still runs (on the platform it was
# given), with QX_XVFB_UNAVAILABLE saying why, so that it skips. Installed, a
# server that does not start fails the run (QX_XVFB_FAILED).
#
# The server picks its own free display and reports it (-displayfd): several
# of these may start at the same moment, and guessing a free number from the
# lock files, as xvfb-run -a does, lets two of them take the same one.

if [ "$#" -eq 0 ]; then
  echo "usage: $0 program [arguments...]" >&2
  exit 2
fi

if ! command -v Xvfb >/dev/null 2>&1; then
  QX_XVFB_UNAVAILABLE="Xvfb is not installed" exec "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qx-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "${QX_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!

# Up to 60 s for the display number; the server writes it once it listens.
tries=0
while [ ! -s "$work/display" ] && kill -0 "$server" 2>/dev/null && [ "$tries" -lt 600 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
display=$(cat "$work/display" 2>/dev/null)
if [ -z "$display" ]; then
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  reason="Xvfb did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
  rm -rf "$work"
  QX_XVFB_FAILED="$reason" exec "$@"
fi

wm=""
if [ -n "${QX_XVFB_WM:-}" ]; then
  if ! command -v "$QX_XVFB_WM" >/dev/null 2>&1; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$work"
    QX_XVFB_FAILED="window manager $QX_XVFB_WM is not installed" DISPLAY=":$display" exec "$@"
  fi
  DISPLAY=":$display" "$QX_XVFB_WM" >"$work/wm.log" 2>&1 &
  wm=$!
  # Up to 60 s for the manager to announce itself on the root window.
  tries=0
  while ! DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -ge 600 ]; then
      reason="$QX_XVFB_WM did not start: $(tail -n 3 "$work/wm.log" | tr '\n' ' ')"
      kill "$wm" "$server" 2>/dev/null
      wait "$wm" "$server" 2>/dev/null
      rm -rf "$work"
      QX_XVFB_FAILED="$reason" exec "$@"
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
fi

DISPLAY=":$display" QT_QPA_PLATFORM=xcb QX_XVFB_WM_RUNNING="${QX_XVFB_WM:-}" "$@"
status=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$work"
exit "$status"
