#!/usr/bin/env bash
# Browsing a 2,000-file library in the main window, signed in to a stand-in
# account: for each of several clicks on the big folder (1,200 files) in the
# folder tree, the time to its first 50 rows painted (goal under 100 ms) and
# to the whole view loaded (goal under 1 s), the median of the runs; then the
# longest stall of the GUI thread while scrolling it to the end with its
# thumbnails (goal: no gap over 50 ms).
# Usage: bench/browse.sh [build-folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
prog="$build/bench/qx_bench_browse"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_browse first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$(cd "$build/stage" && pwd)"

if ! out=$("$prog" "$runs" 2>"$work/bench.err"); then
  tail -20 "$work/bench.err" >&2
  exit 1
fi
values() { sed -n "s/^$1 //p" <<<"$out"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
worst() { sort -n | tail -1; }

printf '%-46s %10s %10s\n' "measure (2,000 files, big folder $(values rows) rows)" "median" "worst"
printf '%-46s %10s\n' "first round, sign-in to folders in the tree (ms)" "$(values pull_to_tree_ms)"
printf '%-46s %10s %10s\n' "click to first 50 rows painted (ms, < 100)" \
  "$(values first50_painted_ms | median)" "$(values first50_painted_ms | worst)"
printf '%-46s %10s %10s\n' "click to whole view loaded (ms, < 1000)" \
  "$(values loaded_ms | median)" "$(values loaded_ms | worst)"
printf '%-46s %10s\n' "longest gap scrolling to the end (ms, <= 50)" "$(values max_gap_ms)"
