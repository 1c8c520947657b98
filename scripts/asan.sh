#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs the whole suite there. A report ends the
# process that made it with a non-zero status (a staged program's too, which
# the test that started it sees), so any report fails its test. Reports of
# AddressSanitizer (leaks among them) also stay in a file each under
# <build>/sanitizer-reports; those of UndefinedBehaviorSanitizer go to the
# test's output (this runtime writes them nowhere else).
# Usage: scripts/asan.sh [extra ctest arguments]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
reports="$build/sanitizer-reports"

# Set before the build: its image tools (Qt programs) run under the
# sanitizers too.
rm -rf "$reports"
mkdir -p "$reports"
# Leaks are checked at the end of every process; Qt's and the system's own
# allocations that live until the process ends are listed in asan-leaks.supp.
# abort_on_error stays off: a report then ends the process with status 1
# (23 for leaks), not a signal that looks like any other crash.
ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan:log_exe_name=1:${ASAN_OPTIONS:-}"
LSAN_OPTIONS="suppressions=$root/scripts/asan-leaks.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp:${UBSAN_OPTIONS:-}"
export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

cmake -S "$root" -B "$build" -G Ninja -DQX_ASAN=ON >/dev/null
ninja -C "$build" -j4
keep="$build/asan-keepmodules.so"
c++ -shared -fPIC -O2 -o "$keep" "$root/scripts/asan-keepmodules.cpp"
# Preloaded ahead of the sanitizer runtime, which then must not insist on
# coming first.
ASAN_OPTIONS="verify_asan_link_order=0:$ASAN_OPTIONS"
LD_PRELOAD="$keep${LD_PRELOAD:+:$LD_PRELOAD}"
export ASAN_OPTIONS LD_PRELOAD

cd "$build"
status=0
ctest -j4 --output-on-failure "$@" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "asan.sh: sanitizer reports in $reports:" >&2
  ls "$reports" >&2
  status=1
fi
exit $status
