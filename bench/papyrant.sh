#!/usr/bin/env bash
# Papyrant against the standard command-line tools on the same input:
#  - every page of one multi-page PDF rendered to JPEG at 600 dpi (Papyrant's
#    print command, type=1) against `pdftoppm -r 600 -jpeg`; goal: at most
#    1.2 times pdftoppm's time;
#  - the same JPEG files joined into one PDF (type=5) against `img2pdf`,
#    reported as measured.
# Prints the median time of each and the ratios.
# Usage: bench/papyrant.sh [build-folder] [pages] [jpegs] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
pages="${2:-3}"
jpegs="${3:-50}"
runs="${4:-3}"
papyrant="$build/stage/Papyrant/Papyrant"
makepdf="$build/bench/qx_bench_makepdf"
for f in "$papyrant" "$makepdf"; do
  [ -x "$f" ] || { echo "missing $f: build the project first (scripts/test.sh builds it)"; exit 1; }
done
for t in pdftoppm img2pdf; do
  command -v "$t" >/dev/null || { echo "missing $t: run scripts/install-deps.sh"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/run"

source bench/timing.sh

# The two tools of a pair take turns, after one warm-up call each that fills
# the page cache, so that a busy machine slows both alike. Prints the median
# milliseconds of the first and of the second.
measure_pair() {
  local a="$1" b="$2" i ta=() tb=()
  "$a" >/dev/null 2>&1; "$b" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    ta+=("$(elapsed "$a")")
    tb+=("$(elapsed "$b")")
  done
  echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)"
}

fresh() { rm -rf "$1"; mkdir -p "$1"; }
pap_render() { fresh "$work/pap"; "$papyrant" "path=$work/report.pdf" type=1 "directory=$work/pap/"; }
ppm_render() { fresh "$work/ppm"; pdftoppm -r 600 -jpeg "$work/report.pdf" "$work/ppm/page"; }
pap_join() { fresh "$work/pjoin"; "$papyrant" "imgsFolderPath=$work/jpegs" type=5 "outputPath=$work/pjoin/out.pdf"; }
i2p_join() { fresh "$work/ijoin"; img2pdf "$work"/jpegs/*.jpg -o "$work/ijoin/out.pdf"; }

"$makepdf" "$work/report.pdf" "$pages"
"$makepdf" --jpegs "$work/jpegs" "$jpegs"

read -r pap_render ppm_render < <(measure_pair pap_render ppm_render)
pap_pages=$(ls "$work/pap" | wc -l)
ppm_pages=$(ls "$work/ppm" | wc -l)
read -r pap_join i2p_join < <(measure_pair pap_join i2p_join)
pap_size=$(stat -c %s "$work/pjoin/out.pdf")
i2p_size=$(stat -c %s "$work/ijoin/out.pdf")
jpeg_size=$(cat "$work"/jpegs/*.jpg | wc -c)

printf 'Render %d A4 pages at 600 dpi to JPEG (median of %d runs)\n' "$pages" "$runs"
printf '  Papyrant type=1         %8.0f ms  (%d files, quality 95)\n' "$pap_render" "$pap_pages"
printf '  pdftoppm -r 600 -jpeg   %8.0f ms  (%d files, its default quality)\n' "$ppm_render" "$ppm_pages"
awk -v a="$pap_render" -v b="$ppm_render" 'BEGIN { printf "  ratio                   %8.2f     (goal: at most 1.20)\n", a / b }'
printf 'Join %d JPEG files (1600x1200) into one PDF (median of %d runs)\n' "$jpegs" "$runs"
printf '  Papyrant type=5         %8.0f ms  (%d bytes)\n' "$pap_join" "$pap_size"
printf '  img2pdf                 %8.0f ms  (%d bytes; the JPEG files hold %d)\n' "$i2p_join" "$i2p_size" "$jpeg_size"
awk -v a="$pap_join" -v b="$i2p_join" 'BEGIN { printf "  ratio                   %8.2f     (reported as measured)\n", a / b }'
echo '  img2pdf embeds the JPEG data as it is, without re-encoding;'
echo '  Papyrant decodes every image and its PDF writer encodes it again.'
