#!/usr/bin/env bash
# A pull of a picture library from the local stand-in (quorlix-localcloud):
# <pictures> pictures in <folders> folders, every one with a PNG thumbnail of
# about <kB> kB as Base64, so that the file stage's answer runs to hundreds of
# megabytes (10,000 pictures: about 800 MB). An empty client pulls it.
# Printed: the answer's size and whether it came through a file, the pull
# pass and its file stage in ms, the process's memory before and at its peak
# during the pass, and the longest time the window's thread was kept from its
# events, before the file answer is in, while it is read and written, and
# after (goal: the pull completes, its peak memory a small part of the
# answer; reading the answer holds the window thread for no time of its own:
# the file stage's stall is the writer's transaction).
#
# Usage: bench/bigpull.sh [build-folder] [pictures] [folders] [kB]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
pictures="${2:-10000}"
folders="${3:-100}"
kb="${4:-80}"
stage="$build/stage"
prog="$build/bench/qx_bench_bigpull"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_bigpull first"; exit 1; }
[ -x "$stage/localcloud/quorlix-localcloud" ] || { echo "missing $stage/localcloud: build quorlix-localcloud first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

if ! out=$("$prog" "$stage" "$work" "$pictures" "$folders" "$kb" 2>"$work/bigpull.err"); then
  cat "$work/bigpull.err" >&2
  echo "$out" >&2
  exit 1
fi
val() { sed -n "s/^$1 //p" <<<"$out"; }

echo "pull: $(val pictures) pictures in $(val folders) folders, thumbnails of $(val thumbnail_bytes) bytes;" \
  "seeding the stand-in took $(val seed_ms) ms"
awk -v b="$(val answer_bytes)" -v f="$(val kept_in_file)" 'BEGIN {
  printf "%-40s %10.1f MB (%s)\n", "file stage answer", b / 1048576, f == 1 ? "kept in a file" : "held in memory" }'
printf '%-40s %10s ms\n' "whole pull pass" "$(val pass_ms)"
printf '%-40s %10s ms\n' "  file stage (read, then written)" "$(val file_stage_ms)"
printf '%-40s %10s MB\n' "process before the pass" "$(val start_rss_mb)"
printf '%-40s %10s MB\n' "process at its peak during the pass" "$(val peak_rss_mb)"
echo "the window thread's longest stall"
printf '%-40s %10s ms\n' "  while the answers arrive" "$(val stall_arriving_ms)"
printf '%-40s %10s ms\n' "  file stage (the writer's transaction)" "$(val stall_file_ms)"
printf '%-40s %10s ms\n' "  the rest of the pass" "$(val stall_rest_ms)"
printf '%-40s %10s\n' "file rows written with thumbnails" "$(val rows)"
