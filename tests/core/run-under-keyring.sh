#!/bin/sh
# Runs a program inside a private D-Bus session whose Secret Service is a
# freshly unlocked gnome-keyring, so the credential store can be tested
# without touching anybody's own keyring.
#
#   run-under-keyring.sh <program> [arguments...]
#
# The program sees QX_KEYRING_SESSION=1 when the keyring is up. It always
# runs, so that it reports why not otherwise: QX_KEYRING_UNAVAILABLE names a
# tool that is not installed (the program skips), QX_KEYRING_FAILED one that
# is installed and did not come up (the program fails). Every wait here is
# bounded, generously: a loaded machine is slow, not broken.

if [ "$#" -eq 0 ]; then
  echo "usage: $0 program [arguments...]" >&2
  exit 2
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    QX_KEYRING_UNAVAILABLE="$tool is not installed" exec "$@"
  fi
done

if ! timeout 30 dbus-run-session -- true >/dev/null 2>&1; then
  QX_KEYRING_FAILED="dbus-run-session cannot start a session bus" exec "$@"
fi

# The keyring's sockets and files live in a folder of this run only; the
# program itself keeps the environment it was given.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/qx-keyring.XXXXXX") || {
  QX_KEYRING_FAILED="no private folder for the keyring" exec "$@"
}
trap 'rm -rf "$runtime"' EXIT

dbus-run-session -- sh -c '
  runtime=$1
  shift
  if ! printf %s quorlix-test | XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$runtime/data" \
       timeout 60 gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; then
    QX_KEYRING_FAILED="gnome-keyring-daemon did not start" exec "$@"
  fi
  # Up to a minute for the daemon to take its name on the bus.
  deadline=$(($(date +%s) + 60))
  until timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q "boolean true"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      QX_KEYRING_FAILED="the keyring did not take the Secret Service name" exec "$@"
    fi
    sleep 0.1
  done
  QX_KEYRING_SESSION=1 exec "$@"
' sh "$runtime" "$@"
