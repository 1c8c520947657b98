#!/bin/sh
# Builds the tests labelled "tsan-ready" (the worker-thread loaders) with
# ThreadSanitizer in a build folder of its own and runs them there. Any
# report fails the run: TSan ends a process that reported with exit code 66.
# Usage: scripts/tsan.sh [extra ctest arguments]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"

cmake -S "$root" -B "$build" -G Ninja -DQX_TSAN=ON >/dev/null
# The label names the tests; each test program is the target of that name
# (the fixtures that come along with them, which empty the test folders,
# build nothing).
targets=
for t in $(cd "$build" && ctest -N -L tsan-ready 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p'); do
  if ninja -C "$build" -t query "$t" >/dev/null 2>&1; then
    targets="$targets $t"
  fi
done
if [ -z "$targets" ]; then
  echo "tsan.sh: no test carries the label tsan-ready" >&2
  exit 1
fi
# shellcheck disable=SC2086
ninja -C "$build" $targets

TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
# Qt's own event dispatcher instead of GLib's: its wake-ups then happen inside
# Qt, which the suppressions cover, rather than in GLib.
QT_NO_GLIB=1
# A time zone named in the environment: without one, glibc re-reads the zone
# at every local-time conversion under a lock of its own that the sanitizer
# cannot see, and reports its own bookkeeping as a race.
TZ=${TZ:-:/etc/localtime}
export TSAN_OPTIONS QT_NO_GLIB TZ
cd "$build"
ctest -L tsan-ready --output-on-failure "$@"
