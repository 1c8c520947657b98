#!/usr/bin/env bash
# The library database under one folder of many files: inserting them through
# Insert_Files, listing the folder, resolving name clashes and building the
# search completer, each timed beside the same SQL run by the sqlite3 shell
# in one transaction on a database of the same schema. Prints both times and
# their ratio (goal: within 3x of the shell for the insert and the listing;
# a name clash under 2 ms in a folder of 10,000 files).
# The shell's figures include starting the shell (a few ms).
# Usage: bench/library.sh [build-folder] [files] [clashes]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-10000}"
clashes="${3:-1000}"
prog="$build/bench/qx_bench_library"
stage="$build/stage"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_library first"; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing sqlite3: run scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen

if ! out=$("$prog" "$stage" "$work" "$files" "$clashes" 2>"$work/bench.err"); then
  cat "$work/bench.err" >&2
  exit 1
fi
db=$(sed -n 's/^database //p' <<<"$out")
qt() { sed -n "s/^$1 //p" <<<"$out"; }

# The shell's database: the same tables, in the same journal mode.
shelldb="$work/shell.db"
sqlite3 "$db" .schema | grep -v '^CREATE TABLE sqlite_sequence' >"$work/schema.sql"
sqlite3 "$shelldb" "PRAGMA journal_mode=WAL;" >/dev/null
sqlite3 "$shelldb" <"$work/schema.sql"

shell_ms() {
  local start end
  start=$(date +%s%N)
  sqlite3 "$shelldb" <"$work/$1.sql" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }'
}

printf '%-34s %12s %12s %8s\n' "operation ($files files)" "Quorlix ms" "sqlite3 ms" "ratio"
row() {
  local name="$1" q="$2" s="$3" goal="$4"
  awk -v n="$name" -v q="$q" -v s="$s" -v g="$goal" \
    'BEGIN { printf "%-34s %12.1f %12.1f %8.2f%s\n", n, q, s, q / s, g }'
}
row "insert into one folder" "$(qt insert)" "$(shell_ms insert)" "   (goal: at most 3)"
row "list the folder" "$(qt list)" "$(shell_ms list)" "   (goal: at most 3)"
row "resolve $clashes name clashes" "$(qt clash)" "$(shell_ms clash)" "   (goal: under 2 ms each)"
row "build the search completer" "$(qt completer)" "$(shell_ms completer)" ""
