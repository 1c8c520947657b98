#!/usr/bin/env bash
# Synchronisation against the local stand-in (quorlix-localcloud).
#
# Pull: another client pushes a library of <files> files in <folders> folders;
# an empty client pulls it. Printed: a whole pull pass (requests, replies,
# parsing, writing), the pass repeated with nothing to write (goal: under
# 1 s for 10,000 files, the median of 5 such passes, and the client's CPU
# time for one; once more with a receiver of the replies as text, the
# cost each such receiver adds), and the pull
# writers alone (the folder and file replies handed to the synchroniser),
# each in rows per second, beside the sqlite3 shell inserting the same rows in
# one transaction on a database of the same schema (goal: the pull writers at
# least a third of the shell's rate).
#
# Usage: bench/sync.sh [build-folder] [files] [folders] [contents]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
files="${2:-10000}"
folders="${3:-200}"
stage="$build/stage"
[ -x "$stage/localcloud/quorlix-localcloud" ] || { echo "missing $stage/localcloud: build quorlix-localcloud first"; exit 1; }
command -v sqlite3 >/dev/null || { echo "missing sqlite3: run scripts/install-deps.sh"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen QX_STAGE="$stage"

# Milliseconds the sqlite3 shell takes for a script on a database of the
# schema of $1 (including starting the shell, a few ms).
shell_ms() {
  local schema_db="$1" script="$2" db="$work/shell-$RANDOM.db" start end
  sqlite3 "$schema_db" .schema | grep -v '^CREATE TABLE sqlite_sequence' >"$work/schema.sql"
  sqlite3 "$db" "PRAGMA journal_mode=WAL;" >/dev/null
  sqlite3 "$db" <"$work/schema.sql"
  start=$(date +%s%N)
  sqlite3 "$db" <"$script" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 1e6 }'
}

row() { # name rows ms [shell-ms goal]
  awk -v n="$1" -v r="$2" -v q="$3" -v s="${4:-}" -v g="${5:-}" 'BEGIN {
    rate = r / (q / 1000)
    if (s == "") { printf "%-44s %10.1f %12.0f\n", n, q, rate; exit }
    printf "%-44s %10.1f %12.0f %10.2f%s\n", n, q, rate, rate / (r / (s / 1000)), g }'
}

# ---------------------------------------------------------------- pull
prog="$build/bench/qx_bench_syncpull"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_syncpull first"; exit 1; }
mkdir -p "$work/pull"
if ! out=$("$prog" "$stage" "$work/pull" "$files" "$folders" 2>"$work/pull.err"); then
  cat "$work/pull.err" >&2
  exit 1
fi
val() { sed -n "s/^$1 //p" <<<"$out"; }
db=$(val database)
pulled=$(sqlite3 "$db" "SELECT (SELECT count(*) FROM file_info) + (SELECT count(*) FROM folder_info WHERE id LIKE 'qxbench%');")
rows=$(val rows)
[ "$pulled" = "$rows" ] || { echo "the pull wrote $pulled rows, expected $rows" >&2; exit 1; }
raw=$(shell_ms "$db" "$work/pull/pull-insert.sql")

echo "pull: $files files in $folders folders ($rows rows); seeding the stand-in took $(val seed_ms) ms"
printf '%-44s %10s %12s %10s\n' "" "ms" "rows/s" "of shell"
row "sqlite3 shell, the same rows" "$rows" "$raw"
row "pull writers (folder and file replies)" "$rows" "$(val writers_ms)" "$raw" "   (goal: at least 0.33)"
row "whole pull pass, empty client" "$rows" "$(val pass_ms)" "$raw"
row "whole pull pass again, nothing to write" "$rows" "$(val repeat_ms)"
row "  the same with a text receiver of replies" "$rows" "$(val repeat_text_ms)"
printf '%-44s %10s\n' "  CPU of the client for a pass again" "$(val repeat_cpu_ms)"

# ---------------------------------------------------------------- push
# A fresh client with <files> new file records in <folders> folders, of which
# <contents> have their (small) content on disk, runs one push pass. Printed:
# the record push up to the cloud's answer, the answer written back by the
# synchroniser alone, and the whole pass with every upload, in records per
# second beside the sqlite3 shell inserting the same records.
contents="${4:-200}"
prog="$build/bench/qx_bench_syncpush"
[ -x "$prog" ] || { echo "missing $prog: build the target qx_bench_syncpush first"; exit 1; }
mkdir -p "$work/push"
if ! out=$("$prog" "$stage" "$work/push" "$files" "$contents" "$folders" 2>"$work/push.err"); then
  cat "$work/push.err" >&2
  exit 1
fi
rows=$(val rows)
raw=$(shell_ms "$(val database)" "$work/push/push-insert.sql")

echo
echo "push: $rows new file records in $folders folders, $(val uploads) contents uploaded one at a time"
printf '%-44s %10s %12s %10s\n' "" "ms" "records/s" "of shell"
row "sqlite3 shell, the same records" "$rows" "$raw"
row "record push, up to the cloud's answer" "$rows" "$(val records_ms)" "$raw"
row "answer written back (push row writers)" "$rows" "$(val writers_ms)" "$raw"
row "whole push pass, with the uploads" "$rows" "$(val pass_ms)" "$raw"
