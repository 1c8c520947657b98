#!/usr/bin/env bash
# "Import the files" of <files> files (pictures and one-page PDFs taking
# turns) through the folder panel, from the choice to the round request
# (copies, thumbnails, records), as files per second beside `cp` of the same
# files, and the GUI thread's longest stall meanwhile (goal: under 50 ms).
#
# Usage: bench/addfiles.sh [build-folder] [files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-1000}"
stage="$build/stage"
program="$build/bench/qx_bench_addfiles"
[ -x "$program" ] || { echo "missing $program: build qx_bench_addfiles first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

"$program" "$stage" "$work" "$files" >"$work/out.txt" 2>"$work/err.txt"
import_ms=$(awk '$1 == "import" { print $2 }' "$work/out.txt")
copied_ms=$(awk '$1 == "copied" { print $2 }' "$work/out.txt")
stall_ms=$(awk '$1 == "stall" { print $2 }' "$work/out.txt")
stall_at=$(awk '$1 == "stallAt" { print $2 }' "$work/out.txt")
stalls=$(awk '$1 == "stallsOver50" { print $2 }' "$work/out.txt")
idle_ms=$(awk '$1 == "idleStall" { print $2 }' "$work/out.txt")
idle_stalls=$(awk '$1 == "idleStallsOver50" { print $2 }' "$work/out.txt")
pictureless=$(grep -c "pix not support" "$work/err.txt" || true)
chosen=$(awk '$1 == "chosen" { sub(/^chosen /, ""); print }' "$work/out.txt")

mkdir -p "$work/cp-target"
start=$(date +%s%N); cp "$chosen"/* "$work/cp-target/"; end=$(date +%s%N)
cp_ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.0f", ns / 1e6 }')

rate() { awk -v n="$files" -v ms="$1" 'BEGIN { printf "%.0f", n * 1000 / (ms ? ms : 1) }'; }
printf '%-40s %8s ms %8s files/s\n' "import of $files files (to round request)" "$import_ms" "$(rate "$import_ms")"
printf '%-40s %8s ms %8s files/s\n' "  of which the copy step" "$copied_ms" "$(rate "$copied_ms")"
printf '%-40s %8s ms %8s files/s\n' "cp of the same files" "$cp_ms" "$(rate "$cp_ms")"
printf 'files left without a thumbnail: %s\n' "$pictureless"
printf 'GUI thread longest stall: %s ms, ending %s ms into the import; %s stalls over 50 ms (goal: none)\n' \
  "$stall_ms" "$stall_at" "$stalls"
printf 'same probe for 3 s before the import: longest %s ms; %s stalls over 50 ms (load: %s)\n' \
  "$idle_ms" "$idle_stalls" "$(cut -d' ' -f1-3 /proc/loadavg)"
