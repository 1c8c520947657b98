#!/usr/bin/env bash
# Opening a folder of many files in the file pane: first 50 rows painted
# (goal under 100 ms), the whole view loaded (goal under 1 s), the longest
# stall of the GUI thread while scrolling the whole table with thumbnails
# (goal: no gap over 50 ms), and the memory of the open view per 1,000 rows.
# Usage: bench/filepane.sh [build-folder] [files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-10000}"
prog="$build/bench/qx_bench_filepane"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_filepane first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen
"$prog" "$build/stage" "$work" "$files"
