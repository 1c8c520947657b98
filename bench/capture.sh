#!/usr/bin/env bash
# The document camera and printing:
#  - the page finder on a 1920x1080 frame, on one core (taskset); goal: a
#    median under 15 ms, half the 33 ms a frame lasts at 30 frames a second;
#  - straightening and saving one page (JPEG, quality 95); goal: under 100 ms;
#  - a print batch of a 36-page PDF up to its dialog (page count and page
#    images through Papyrant) next to `pdftoppm -r 600 -jpeg` on the same
#    pages, reported as measured.
# Usage: bench/capture.sh [build-folder] [pages] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
pages="${2:-36}"
runs="${3:-1}"
bench="$build/bench/qx_bench_capture"
makepdf="$build/bench/qx_bench_makepdf"
for f in "$bench" "$makepdf" "$build/stage/Papyrant/Papyrant"; do
  [ -x "$f" ] || { echo "missing $f: build the project first"; exit 1; }
done
command -v pdftoppm >/dev/null || { echo "missing pdftoppm: run scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/run"
stage=$(cd "$build/stage" && pwd)

one_core=()
command -v taskset >/dev/null && one_core=(taskset -c 0)
"${one_core[@]}" "$bench" detect 100
"$bench" crop 20

"$makepdf" "$work/report.pdf" "$pages" >/dev/null
"$bench" printprep "$stage" "$work/report.pdf" "$runs"
times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/ppm"; mkdir "$work/ppm"
  t0=$(date +%s%N)
  pdftoppm -r 600 -jpeg "$work/report.pdf" "$work/ppm/page"
  t1=$(date +%s%N)
  times+=($(( (t1 - t0) / 1000000 )))
done
printf 'pdftoppm -r 600 -jpeg, %s pages: %s ms per run\n' "$pages" "${times[*]}"
