#!/usr/bin/env bash
# The image translation app with many large photos on its launch line: the
# memory it holds once every thumbnail shows, against the app with no
# document, and with one photo shown and translated, then another.
# Goal: 20 photos of 12 megapixels open for under 100 MB more than no document.
# Usage: bench/translation.sh [build-folder] [photos]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
photos="${2:-20}"
cmake --build "$build" --target qx_bench_itmemory >/dev/null
prog="$build/bench/qx_bench_itmemory"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen

run() {
  if ! "$prog" "$work/photos-$1" "$1" 2>"$work/bench.err"; then
    cat "$work/bench.err" >&2
    exit 1
  fi
}
empty=$(run 0)
full=$(run "$photos")
value() { sed -n "s/^$1 //p" <<<"$2"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

base=$(value rss_kb "$empty")
open=$(value rss_kb "$full")
added=$((open - base))
printf '%-52s %10s\n' "measure ($photos photos of 4000 x 3000)" "MB"
printf '%-52s %10s\n' "the photos' files together" "$(mb $(( $(value photo_bytes "$full") / 1024 )))"
printf '%-52s %10s\n' "resident, no document" "$(mb "$base")"
printf '%-52s %10s   (thumbnails after %s ms)\n' "resident, $photos photos open, nothing selected" "$(mb "$open")" \
  "$(value open_ms "$full")"
printf '%-52s %10s   (goal: under 100)\n' "  more than with no document" "$(mb "$added")"
printf '%-52s %10s\n' "  of that, beside the files' bytes it keeps" \
  "$(mb $((added - $(value photo_bytes "$full") / 1024)))"
printf '%-52s %10s\n' "  most resident while opening" "$(mb "$(value hwm_kb "$full")")"
printf '%-52s %10s\n' "resident, one photo shown and translated" "$(mb "$(value rss_shown_kb "$full")")"
printf '%-52s %10s\n' "resident, another photo shown instead" "$(mb "$(value rss_switched_kb "$full")")"
if [ "$added" -ge $((100 * 1024)) ]; then
  echo "over the goal" >&2
  exit 1
fi
