#!/usr/bin/env bash
# Kestravine against `scanimage --batch` on the same pages: a 10-page feeder
# scan at 300 dpi from SANE's test backend (a private configuration, never
# the machine's), the program started as the main program starts it and
# left to scan unattended. Goal: at most 1.2 times scanimage's time.
# The test backend's scan area ends at 200 x 200 mm, so the pages are the
# largest it gives (A4 is 210 x 297 mm): 2362 x 2362 pixels in colour.
# Prints the median time of each and the ratio. With a baseline program
# (an older build's staged Kestravine, copied aside), its runs alternate
# with this build's and scanimage's, so a machine loaded by other work
# weighs on all of them alike.
# Then the end of a run with the device poll on and every device listing
# taking 3 s (as where scanners are looked for on the network): from the
# last page named to the end of the process, for a flatbed and a feeder run
# (goal: at most 300 ms), and from SIGTERM to the end while the dialog waits
# and a listing runs. The pages come slowly there (about 0.4 s each, as from
# a real scanner), so the poll's interval passes during a feeder run.
# Usage: bench/kestravine.sh [build-folder] [runs] [baseline-program]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
baseline="${3:-}"
kestravine="$(pwd)/$build/stage/Kestravine/Kestravine"
[ -x "$kestravine" ] || { echo "missing $kestravine: build the project first"; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "missing baseline program $baseline"; exit 1; }
command -v scanimage >/dev/null || { echo "missing scanimage: run scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/run" "$work/sane"
echo test > "$work/sane/dll.conf"
cat > "$work/sane/test.conf" <<CONF
number_of_devices 1
mode Color
depth 8
resolution 300
test-picture "Color pattern"
source "Automatic Document Feeder"
br_x 200.0
br_y 200.0
CONF
export SANE_CONFIG_DIR="$work/sane"

source bench/timing.sh
fresh() { rm -rf "$1"; mkdir -p "$1"; }

# run_program <program> <name>: one unattended scan into $work/<name>.
run_program() {
  fresh "$work/$2"
  KESTRAVINE_UNATTENDED_SCAN="Automatic Document Feeder" "$1" "path~$work/$2;language~EN" \
    2>"$work/$2.log"
  # The scan itself, from Scan to the last page written, as the window logs it.
  sed -n 's/.*scan ended after \([0-9]*\) ms.*/\1/p' "$work/$2.log" >>"$work/$2-scan.txt"
}
kes_scan() { run_program "$kestravine" kes; }
base_scan() { run_program "$baseline" base; }
sim_scan() {
  fresh "$work/sim"
  scanimage -d test:0 --source "Automatic Document Feeder" --mode Color --resolution 300 \
    -x 200 -y 200 --batch="$work/sim/page%d.pnm"
}

kes_scan >/dev/null 2>&1; sim_scan >/dev/null 2>&1
[ -z "$baseline" ] || base_scan >/dev/null 2>&1
: >"$work/kes-scan.txt"
: >"$work/base-scan.txt"
tk=() ts=() tb=()
for ((i = 0; i < runs; i++)); do
  [ -z "$baseline" ] || tb+=("$(elapsed base_scan)")
  tk+=("$(elapsed kes_scan)")
  ts+=("$(elapsed sim_scan)")
done
pages_k=$(ls "$work/kes" | wc -l)
pages_s=$(ls "$work/sim" | wc -l)
mk=$(printf '%s\n' "${tk[@]}" | median)
mscan=$(median <"$work/kes-scan.txt")
ms=$(printf '%s\n' "${ts[@]}" | median)
echo "10-page feeder scan, 300 dpi, 200 x 200 mm colour (median of $runs)"
echo "  Kestravine, the whole run:  ${mk} ms  (${pages_k} pages, JPEG; start-up, dialog, 100 ms close)"
echo "  Kestravine, the scan:       ${mscan} ms  (Scan pressed to last page written)"
echo "  scanimage --batch:          ${ms} ms  (${pages_s} pages, PNM, no encoding)"
awk -v a="$mscan" -v b="$ms" 'BEGIN { printf "  ratio of the scan: %.2f (goal: at most 1.20)\n", a / b }'
awk -v a="$mk" -v b="$ms" 'BEGIN { printf "  ratio of the whole run: %.2f\n", a / b }'
if [ -n "$baseline" ]; then
  mb=$(printf '%s\n' "${tb[@]}" | median)
  mbscan=$(median <"$work/base-scan.txt")
  echo "  baseline, the whole run:    ${mb} ms  (runs: $(printf '%s ' "${tb[@]}"))"
  echo "  baseline, the scan:         ${mbscan} ms"
  echo "  this build, the whole run:  runs: $(printf '%s ' "${tk[@]}")"
  echo "  scanimage:                  runs: $(printf '%s ' "${ts[@]}")"
fi

mkdir -m 700 "$work/sane-slow"
echo test > "$work/sane-slow/dll.conf"
cat > "$work/sane-slow/test.conf" <<CONF
number_of_devices 1
mode Color
depth 8
resolution 50
test-picture "Color pattern"
br_x 200.0
br_y 200.0
read-delay true
read-delay-duration 30000
CONF

# end_after_last_page <source>: ms from the last page's naming (the status
# change of its file, which the naming makes) to the end of the process.
end_after_last_page() {
  fresh "$work/end"
  SANE_CONFIG_DIR="$work/sane-slow" KESTRAVINE_TEST_LISTING_MS=3000 KESTRAVINE_UNATTENDED_SCAN="$1" \
    "$kestravine" "path~$work/end;language~EN" 2>/dev/null
  local ended last
  ended=$(date +%s%N)
  last=$(stat -c '%.9Z' "$work/end"/* | sort -n | tail -1)
  awk -v e="$ended" -v l="$last" 'BEGIN { printf "%d\n", e / 1e6 - l * 1000 }'
}
# end_on_request: ms from SIGTERM to the end of the process, the dialog
# waiting and a listing running.
end_on_request() {
  fresh "$work/asked"
  SANE_CONFIG_DIR="$work/sane-slow" KESTRAVINE_TEST_LISTING_MS=3000 "$kestravine" "path~$work/asked;language~EN" \
    2>/dev/null &
  local pid=$! t0 t1
  sleep 7
  t0=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" || true
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}
ef=() ea=() er=()
for ((i = 0; i < runs; i++)); do
  ef+=("$(end_after_last_page Flatbed)")
  ea+=("$(end_after_last_page "Automatic Document Feeder")")
  er+=("$(end_on_request)")
done
echo "The end with device listings of 3 s (median of $runs; goal: at most 300 ms)"
echo "  after the last page, flatbed:  $(printf '%s\n' "${ef[@]}" | median) ms  (runs: ${ef[*]})"
echo "  after the last page, feeder:   $(printf '%s\n' "${ea[@]}" | median) ms  (runs: ${ea[*]})"
echo "  SIGTERM in the dialog:         $(printf '%s\n' "${er[@]}" | median) ms  (runs: ${er[*]})"
