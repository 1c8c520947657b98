#!/usr/bin/env bash
# Streams answers from the AI service stand-in into the AI window (offscreen)
# and prints the time to the first piece shown, the pieces rendered per second
# and the longest GUI stall. Goal: 1,000 pieces a second, no stall over 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake --build "$build" --target qx_bench_aistream quorlix-aiservice qx_stage >/dev/null
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" TMPDIR="$home" \
  QX_STAGE="$PWD/$build/stage" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" \
  "$build/bench/qx_bench_aistream"
