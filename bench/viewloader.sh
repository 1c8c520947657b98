#!/usr/bin/env bash
# Opening a folder of many files in the file pane's workers: the time until
# the view loader's first 50 rows and its last row have reached the GUI
# thread (median of the runs), the thumbnail loader's rate over one screenful
# of visible rows, and the processor time of the open view while it idles
# (goal: under 1% of a core).
# Usage: bench/viewloader.sh [build-folder] [files] [visible rows] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-10000}"
visible="${3:-500}"
runs="${4:-3}"
prog="$build/bench/qx_bench_viewloader"
stage="$build/stage"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_viewloader first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen

if ! out=$("$prog" "$stage" "$work" "$files" "$visible" "$runs" 2>"$work/bench.err"); then
  cat "$work/bench.err" >&2
  exit 1
fi
values() { sed -n "s/^$1 //p" <<<"$out"; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

printf '%-44s %12s\n' "measure ($files files, $(values rows | head -1) rows shown)" "value"
printf '%-44s %9s ms   (runs: %s)\n' "first 50 rows on the GUI thread" "$(values first50_ms | median)" \
  "$(values first50_ms | paste -sd' ')"
printf '%-44s %9s ms   (runs: %s)\n' "last row on the GUI thread" "$(values last_ms | median)" \
  "$(values last_ms | paste -sd' ')"
printf '%-44s %9s /s   (%s rows in %s ms)\n' "thumbnails of the visible rows" "$(values thumbs_per_s)" \
  "$(values thumbs)" "$(values thumbs_ms)"
printf '%-44s %9s %%    (goal: under 1%% of a core)\n' "processor time of the idle open view" \
  "$(values idle_cpu_percent)"
