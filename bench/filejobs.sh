#!/usr/bin/env bash
# The file jobs on a folder of <files> files (<megabytes> MB in all, in
# sub-folders of 100): the copy job and the move job, each from start to end
# (disk copy, verification, records, and for the move the source's removal),
# beside `cp -r` of the same tree and `cp -r` followed by `rm -r` (goal: each
# job within 1.5x of its `cp` counterpart).
#
# Usage: bench/filejobs.sh [build-folder] [files] [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-2000}"
megabytes="${3:-100}"
stage="$build/stage"
program="$build/bench/qx_bench_filejobs"
[ -x "$program" ] || { echo "missing $program: build qx_bench_filejobs first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

"$program" "$stage" "$work" "$files" "$megabytes" >"$work/out.txt"
tree=$(awk '$1 == "tree" { sub(/^tree /, ""); print }' "$work/out.txt")
copy_ms=$(awk '$1 == "copy" { print $2 }' "$work/out.txt")
move_ms=$(awk '$1 == "move" { print $2 }' "$work/out.txt")

ms() { awk -v ns="$1" 'BEGIN { printf "%.0f", ns / 1e6 }'; }
start=$(date +%s%N); cp -r "$tree" "$work/cp-copy"; end=$(date +%s%N)
cp_ms=$(ms $((end - start)))
start=$(date +%s%N); cp -r "$work/cp-copy" "$work/cp-move"; rm -r "$work/cp-copy"; end=$(date +%s%N)
cpmv_ms=$(ms $((end - start)))

printf '%-34s %8s ms\n' "copy job ($files files, $megabytes MB)" "$copy_ms"
printf '%-34s %8s ms\n' "cp -r" "$cp_ms"
printf '%-34s %8s ms\n' "move job" "$move_ms"
printf '%-34s %8s ms\n' "cp -r then rm -r" "$cpmv_ms"
awk -v a="$copy_ms" -v b="$cp_ms" -v c="$move_ms" -v d="$cpmv_ms" 'BEGIN {
  printf "copy / cp -r: %.2fx, move / (cp -r + rm -r): %.2fx (goal: within 1.5x)\n", a / (b ? b : 1), c / (d ? d : 1) }'
