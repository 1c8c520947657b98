#!/usr/bin/env bash
# Installs, builds and starts Quorlix from the staged installation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
program="$PWD/build/stage/Quorlix"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
echo "run: no display found; starting Quorlix on a virtual screen (Xvfb)."
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
