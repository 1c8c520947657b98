#!/usr/bin/env bash
# Time from process start to the first window (the login page) shown: Quorlix
# from the staged installation against a minimal Qt program that shows one
# window, on a virtual X display. Then sign-in on the login page to the main
# window shown, for an empty library and one of 10,000 files, against the
# same bare-window start-up. Prints the median of each and the ratios (goal:
# at most 1.5 for all). Usage: bench/startup.sh [build-folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-15}"
watch="$build/bench/qx_startwatch"
minimal="$build/bench/qx_minimalwindow"
signin="$build/bench/qx_bench_signin"
quorlix="$build/stage/Quorlix"
for f in "$watch" "$minimal" "$signin" "$quorlix"; do
  [ -x "$f" ] || { echo "missing $f: build the project first (scripts/test.sh builds it)"; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" TMPDIR="$home"
unset WAYLAND_DISPLAY
# The WeChat page's browser engine refuses to start its sandbox as root (CI,
# containers) and would end the program.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi

median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.1f\n", (a[m]+a[m+1])/2}'; }

measure() {
  local i
  # one warm-up run so both read their libraries from the page cache
  "$watch" "$@" >/dev/null
  for ((i = 0; i < runs; i++)); do "$watch" "$@"; done | median
}

# Sign-in times of one library size: the first run of the program is its
# warm-up (page cache, first database open), the median of the rest counts.
signin_median() {
  local files=$1 work
  work=$(mktemp -d "$home/signin.XXXXXX")
  "$signin" "$build/stage" "$work" "$files" $((runs + 1)) 2>/dev/null | tail -n +2 | median
}

run_all() {
  local q m mr s0 s10k
  q=$(measure "$quorlix")
  m=$(measure "$minimal")
  # Quorlix draws its windows without GL until a view needs it; the bare
  # window without GL is the yardstick for what remains.
  mr=$(QT_XCB_GL_INTEGRATION=none measure "$minimal")
  s0=$(signin_median 0)
  s10k=$(signin_median 10000)
  printf 'start-up to the login page (median of %d runs)\n' "$runs"
  printf '  Quorlix          %8.1f ms\n' "$q"
  printf '  minimal Qt app   %8.1f ms\n' "$m"
  awk -v q="$q" -v m="$m" 'BEGIN { printf "  ratio            %8.2f   (goal: at most 1.50)\n", q / m }'
  printf '  minimal, no GL   %8.1f ms\n' "$mr"
  awk -v q="$q" -v m="$mr" 'BEGIN { printf "  ratio to no GL   %8.2f\n", q / m }'
  printf 'sign-in to the main window shown, offline user (median of %d runs)\n' "$runs"
  printf '  empty library    %8.1f ms\n' "$s0"
  printf '  10,000 files     %8.1f ms\n' "$s10k"
  awk -v s="$s0" -v m="$m" 'BEGIN { printf "  empty / bare window start-up    %6.2f   (goal: at most 1.50)\n", s / m }'
  awk -v s="$s10k" -v m="$m" 'BEGIN { printf "  10,000 / bare window start-up   %6.2f   (goal: at most 1.50)\n", s / m }'
}

# A virtual display of its own, so other windows and a desktop's compositor
# play no part in the figures. Without -noreset the server resets whenever
# its last client leaves, and the next program started in that moment finds
# no display.
if [ "${QX_BENCH_ON_XVFB:-}" = "1" ]; then
  run_all
else
  QX_BENCH_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$build" "$runs"
fi
