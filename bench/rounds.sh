#!/usr/bin/env bash
# Rounds of the running program: a main window (offscreen) signed in to a
# library of <files> files that its first round pulls from the local
# stand-in, then <rounds> push-first and <rounds> pull-first rounds with
# nothing changed, and the window idle for <idle> seconds. Printed: the wall
# time of a round up to the view rebuilt (goal: under 1 s), the push requests
# those rounds sent (goal: 0) and the CPU taken while idle (goal: under 1% of
# a core).
#
# Usage: bench/rounds.sh [build-folder] [files] [folders] [rounds] [idle]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-10000}"
folders="${3:-200}"
rounds="${4:-5}"
idle="${5:-10}"
stage="$build/stage"
prog="$build/bench/qx_bench_round"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_round first"; exit 1; }
[ -x "$stage/localcloud/quorlix-localcloud" ] || { echo "missing $stage/localcloud: build quorlix-localcloud first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

if ! out=$("$prog" "$stage" "$work" "$files" "$folders" "$rounds" "$idle" 2>"$work/round.err"); then
  cat "$work/round.err" >&2
  exit 1
fi
val() { sed -n "s/^$1 //p" <<<"$out"; }
echo "rounds of the main window: $(val files) files, first round (pulling them) $(val first_round_ms) ms"
printf '%-44s %12s %s\n' "push-first round, nothing changed (median)" "$(val push_round_ms) ms" "(goal: < 1000)"
printf '%-44s %12s %s\n' "pull-first round, nothing changed (median)" "$(val pull_round_ms) ms" "(goal: < 1000)"
printf '%-44s %12s\n' "slowest of those rounds" "$(val round_max_ms) ms"
printf '%-44s %s\n' "  push-first: push, pull, views (ms)" "$(val push_round_parts)"
printf '%-44s %s\n' "  pull-first: pull, push, views (ms)" "$(val pull_round_parts)"
printf '%-44s %12s %s\n' "push requests sent by those rounds" "$(val push_records)" "(goal: 0)"
printf '%-44s %12s %s\n' "CPU while idle between rounds" "$(val idle_cpu_pct) %" "(goal: < 1)"
