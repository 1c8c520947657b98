#!/bin/sh
# Runs a program on a private X server: a 1920x1080 Xvfb display, with Qt's
# xcb platform, so that windows are really mapped, shaped and stacked and a
# screen grab shows what a user would see.
#
#   run-under-xvfb.sh <program> [arguments...]
#
# When Xvfb or its helpers are not installed the program still runs (on the
# platform it was given), with QX_XVFB_UNAVAILABLE saying why, so that it
# skips. Installed, a server that does not start fails the run (xvfb-run's
# own error).

if [ "$#" -eq 0 ]; then
  echo "usage: $0 program [arguments...]" >&2
  exit 2
fi

for tool in xvfb-run Xvfb xauth; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    QX_XVFB_UNAVAILABLE="$tool is not installed" exec "$@"
  fi
done

QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
