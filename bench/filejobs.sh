#!/usr/bin/env bash
# The file jobs on a folder of <files> files (<megabytes> MB in all, in
# sub-folders of 100): the copy job and the move job, each from start to end
# (disk copy, verification, the copy on the disk, records, and for the move
# the source's removal), beside `cp -r` of the same tree and `cp -r`
# followed by `rm -r`, and beside the same with one `sync -f` of the copy
# before the `rm -r`, which is what the jobs promise: nothing is stored and
# no source removed before the copy is on the disk (goal: each job within
# 1.5x of its synced counterpart).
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
# Whatever is still to be written goes first, so that each figure pays for
# its own writes only.
sync -f "$work"
start=$(date +%s%N); cp -r "$tree" "$work/cp-copy"; end=$(date +%s%N)
cp_ms=$(ms $((end - start)))
start=$(date +%s%N); cp -r "$work/cp-copy" "$work/cp-move"; rm -r "$work/cp-copy"; end=$(date +%s%N)
cpmv_ms=$(ms $((end - start)))
sync -f "$work"
start=$(date +%s%N); cp -r "$tree" "$work/cps-copy"; sync -f "$work/cps-copy"; end=$(date +%s%N)
cps_ms=$(ms $((end - start)))
start=$(date +%s%N); cp -r "$work/cps-copy" "$work/cps-move"; sync -f "$work/cps-move"; rm -r "$work/cps-copy"
end=$(date +%s%N)
cpsmv_ms=$(ms $((end - start)))

printf '%-38s %8s ms\n' "copy job ($files files, $megabytes MB)" "$copy_ms"
printf '%-38s %8s ms\n' "cp -r" "$cp_ms"
printf '%-38s %8s ms\n' "cp -r then sync -f" "$cps_ms"
printf '%-38s %8s ms\n' "move job" "$move_ms"
printf '%-38s %8s ms\n' "cp -r then rm -r" "$cpmv_ms"
printf '%-38s %8s ms\n' "cp -r, sync -f, then rm -r" "$cpsmv_ms"
awk -v a="$copy_ms" -v b="$cp_ms" -v c="$move_ms" -v d="$cpmv_ms" 'BEGIN {
  printf "copy / cp -r: %.2fx, move / (cp -r + rm -r): %.2fx\n", a / (b ? b : 1), c / (d ? d : 1) }'
awk -v a="$copy_ms" -v b="$cps_ms" -v c="$move_ms" -v d="$cpsmv_ms" 'BEGIN {
  printf "copy / (cp -r + sync -f): %.2fx, move / (cp -r + sync -f + rm -r): %.2fx (goal: within 1.5x)\n",
    a / (b ? b : 1), c / (d ? d : 1) }'
