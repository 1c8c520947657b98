#!/usr/bin/env bash
# "Import the files" in the main window, twice: <files> small files
# (pictures and one-page PDFs taking turns) for an offline user, from the
# choice to the round request (copies, thumbnails, records), as files per
# second beside `cp` of the same files; then 25 photos of 3000 x 3000 (about
# 4.7 MB each) and a 23 MB PDF for a signed-in user against the stand-in,
# to the end of the round that uploads them. For each, the window thread's
# longest stall meanwhile (goal: under 50 ms for the small files, under
# 100 ms for the large ones).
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
export TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

# run <name> <arguments...>: one import in a work folder of its own.
run() {
  local name="$1"
  shift
  mkdir -p "$work/$name/home"
  HOME="$work/$name/home" "$program" "$stage" "$work/$name" "$@" >"$work/$name.out" 2>"$work/$name.err"
}
value() { awk -v key="$2" '$1 == key { sub("^" key " ", ""); print }' "$work/$1.out"; }
stalls() {
  printf '  window thread longest stall: %s ms, ending %s ms into the import; %s stalls over 50 ms\n' \
    "$(value "$1" stall)" "$(value "$1" stallAt)" "$(value "$1" stallsOver50)"
  printf '  same probe for 3 s before the import: longest %s ms; %s stalls over 50 ms (load: %s)\n' \
    "$(value "$1" idleStall)" "$(value "$1" idleStallsOver50)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
rate() { awk -v n="$1" -v ms="$2" 'BEGIN { printf "%.0f", n * 1000 / (ms ? ms : 1) }'; }

run small "$files"
import_ms=$(value small import)
copied_ms=$(value small copied)
mkdir -p "$work/cp-target"
start=$(date +%s%N); cp "$(value small chosen)"/* "$work/cp-target/"; end=$(date +%s%N)
cp_ms=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.0f", ns / 1e6 }')
echo "small files (offline user):"
printf '  %-38s %8s ms %8s files/s\n' "import of $files files (to round request)" "$import_ms" "$(rate "$files" "$import_ms")"
printf '  %-38s %8s ms %8s files/s\n' "  of which the copy step" "$copied_ms" "$(rate "$files" "$copied_ms")"
printf '  %-38s %8s ms %8s files/s\n' "cp of the same files" "$cp_ms" "$(rate "$files" "$cp_ms")"
printf '  files left without a thumbnail: %s\n' "$(grep -c "pix not support" "$work/small.err" || true)"
stalls small

run large large account
echo "large files (signed-in user, $(value large files) files, $(value large megabytes) MB):"
printf '  import to round request: %s ms (copy step %s ms); round with the uploads ended at %s ms\n' \
  "$(value large import)" "$(value large copied)" "$(value large round)"
printf '  files left without a thumbnail: %s\n' "$(grep -c "pix not support" "$work/large.err" || true)"
stalls large
