#!/usr/bin/env bash
# Writes a private SANE configuration into the folder given (created if
# missing) that lists SANE's "test" device beside the scanners of the
# machine's own configuration, and prints the SANE_CONFIG_DIR value that
# uses it: that folder first, then the folders SANE would have read anyway
# (SANE_CONFIG_DIR as it is set, then SANE's own). Nothing outside the
# folder is changed.
#
#   export SANE_CONFIG_DIR="$(scripts/sane-test-device.sh build/run-sane)"
set -euo pipefail
if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 <folder for the private SANE configuration>" >&2
  exit 2
fi
mkdir -p "$1"
private="$(cd "$1" && pwd)"

# The dll.conf SANE would read: the first one along its folders.
machine_dll=""
IFS=: read -r -a folders <<< "${SANE_CONFIG_DIR:-}"
for folder in "${folders[@]}" /etc/sane.d; do
  if [ -n "$folder" ] && [ "$folder" != "$private" ] && [ -f "$folder/dll.conf" ]; then
    machine_dll="$folder/dll.conf"
    break
  fi
done
{
  if [ -n "$machine_dll" ]; then
    grep -v -E '^[[:space:]]*test[[:space:]]*$' "$machine_dll" || true
  fi
  echo test
} > "$private/dll.conf"

# One device, "Noname frontend-tester": a colour test picture on its
# flatbed, ten pages in its feeder ("Automatic Document Feeder").
cat > "$private/test.conf" <<'CONF'
number_of_devices 1
mode Color
depth 8
resolution 75
test-picture "Color pattern"
br_x 150.0
br_y 200.0
CONF

# A value ending in ":" has SANE read its own folders after the ones named.
value="$private:${SANE_CONFIG_DIR:-}"
case "$value" in *:) ;; *) value="$value:" ;; esac
printf '%s\n' "$value"
