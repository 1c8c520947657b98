#!/usr/bin/env bash
# The file jobs in the two shapes a user meets, each beside `cp -r` of the
# same files (and `cp -r` followed by `rm -r`, for the move), and beside the
# same with one `sync -f` of the copy before the `rm -r`, which is what the
# jobs promise: nothing is stored and no source removed before the copy is
# on the disk (goal: each job within 1.5x of its synced counterpart, the
# time growing in proportion to the files).
#   tree:  <files> files (<megabytes> MB in all) in sub-folders of 100 of one
#          folder; that folder copied into a built-in folder, then the copy
#          moved back.
#   loose: <files> files directly in one folder, all chosen and copied into
#          an empty folder, then the copies moved into another empty one; at
#          the same size per file once as given and once with five times as
#          many files. The move's time at each 500 files shows whether each
#          batch costs the same.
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
export TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

ms() { awk -v ns="$1" 'BEGIN { printf "%.0f", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b ? b : 1) }'; }

# shape <label> <tree|loose> <files> <megabytes>: both jobs and the four
# baselines on a work folder of its own, removed afterwards.
shape() {
  local label="$1" kind="$2" n="$3" mb="$4"
  local dir="$work/$label"
  mkdir -p "$dir/home"
  HOME="$dir/home" "$program" "$stage" "$dir" "$n" "$mb" "$kind" >"$dir/out.txt"
  local tree copy_ms move_ms
  tree=$(awk '$1 == "tree" { sub(/^tree /, ""); print }' "$dir/out.txt")
  copy_ms=$(awk '$1 == "copy" { print $2 }' "$dir/out.txt")
  move_ms=$(awk '$1 == "move" { print $2 }' "$dir/out.txt")

  # Whatever is still to be written goes first, so that each figure pays
  # for its own writes only.
  local start end cp_ms cpmv_ms cps_ms cpsmv_ms
  sync -f "$dir"
  start=$(date +%s%N); cp -r "$tree" "$dir/cp-copy"; end=$(date +%s%N)
  cp_ms=$(ms $((end - start)))
  start=$(date +%s%N); cp -r "$dir/cp-copy" "$dir/cp-move"; rm -r "$dir/cp-copy"; end=$(date +%s%N)
  cpmv_ms=$(ms $((end - start)))
  sync -f "$dir"
  start=$(date +%s%N); cp -r "$tree" "$dir/cps-copy"; sync -f "$dir/cps-copy"; end=$(date +%s%N)
  cps_ms=$(ms $((end - start)))
  start=$(date +%s%N); cp -r "$dir/cps-copy" "$dir/cps-move"; sync -f "$dir/cps-move"; rm -r "$dir/cps-copy"
  end=$(date +%s%N)
  cpsmv_ms=$(ms $((end - start)))

  echo "$label: $n files, $mb MB"
  printf '  %-36s %8s ms\n' "copy job" "$copy_ms"
  printf '  %-36s %8s ms\n' "cp -r" "$cp_ms"
  printf '  %-36s %8s ms\n' "cp -r then sync -f" "$cps_ms"
  printf '  %-36s %8s ms\n' "move job" "$move_ms"
  printf '  %-36s %8s ms\n' "cp -r then rm -r" "$cpmv_ms"
  printf '  %-36s %8s ms\n' "cp -r, sync -f, then rm -r" "$cpsmv_ms"
  if grep -q '^batch ' "$dir/out.txt"; then
    printf '  move job, ms per batch of 500:'
    awk -v end="$move_ms" '$1 == "batch" { printf " %d", $3 - last; last = $3 } END { printf " %d\n", end - last }' \
      "$dir/out.txt"
  fi
  echo "  copy / cp -r: $(ratio "$copy_ms" "$cp_ms")x, move / (cp -r + rm -r): $(ratio "$move_ms" "$cpmv_ms")x"
  echo "  copy / (cp -r + sync -f): $(ratio "$copy_ms" "$cps_ms")x," \
    "move / (cp -r + sync -f + rm -r): $(ratio "$move_ms" "$cpsmv_ms")x (goal: within 1.5x)"
  rm -rf "$dir"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
shape tree tree "$files" "$megabytes"
shape loose loose "$files" "$megabytes"
shape loose-x5 loose $((files * 5)) $((megabytes * 5))
