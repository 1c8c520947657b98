#!/usr/bin/env bash
# Time from process start to the first window shown: Quorlix from the staged
# installation against a minimal Qt program that shows one window, on a
# virtual X display. Prints the median of each and their ratio (goal: at most
# 1.5). Usage: bench/startup.sh [build-folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-15}"
watch="$build/bench/qx_startwatch"
minimal="$build/bench/qx_minimalwindow"
quorlix="$build/stage/Quorlix"
for f in "$watch" "$minimal" "$quorlix"; do
  [ -x "$f" ] || { echo "missing $f: build the project first (scripts/test.sh builds it)"; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" TMPDIR="$home"
unset WAYLAND_DISPLAY

median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.1f\n", (a[m]+a[m+1])/2}'; }

measure() {
  local i
  # one warm-up run so both read their libraries from the page cache
  "$watch" "$@" >/dev/null
  for ((i = 0; i < runs; i++)); do "$watch" "$@"; done | median
}

run_all() {
  local q m
  q=$(measure "$quorlix")
  m=$(measure "$minimal")
  printf 'start-up to first window (median of %d runs)\n' "$runs"
  printf '  Quorlix          %8.1f ms\n' "$q"
  printf '  minimal Qt app   %8.1f ms\n' "$m"
  awk -v q="$q" -v m="$m" 'BEGIN { printf "  ratio            %8.2f   (goal: at most 1.50)\n", q / m }'
}

# A virtual display of its own, so other windows and a desktop's compositor
# play no part in the figures.
if [ "${QX_BENCH_ON_XVFB:-}" = "1" ]; then
  run_all
else
  QX_BENCH_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build" "$runs"
fi
