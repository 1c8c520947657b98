#!/usr/bin/env bash
# Installs, builds and starts Quorlix from the staged installation, with the
# local cloud (quorlix-localcloud) serving on 127.0.0.1:18443, where the
# shipped conf.ini points. A local cloud of this build already serving there
# is used as it is; one started here offers a ready account (printed below)
# and is stopped when Quorlix exits.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

stage="$PWD/build/stage"
# The WeChat page's browser engine refuses to start its sandbox as root (CI,
# containers) and would end the program.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"
fi
program="$stage/Quorlix"
cloud="$stage/localcloud/quorlix-localcloud"
cloud_data="$stage/localcloud"
cloud_port=18443
cloud_pid=""

ai_pid=""

stop_cloud() {
  for pid in "$cloud_pid" "$ai_pid"; do
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}

trap stop_cloud EXIT
trap 'exit 130' INT TERM

if "$cloud" --data "$cloud_data" --port "$cloud_port" --ping; then
  echo "run: using the local cloud already serving on 127.0.0.1:$cloud_port"
else
  echo "run: starting the local cloud on 127.0.0.1:$cloud_port (an account to sign in with and"
  echo "run: the verification codes of new accounts appear below; \"Offline control\" needs none)"
  "$cloud" --data "$cloud_data" --port "$cloud_port" --ready-account &
  cloud_pid=$!
  # The first start makes its certificates; give it a bounded while.
  for _ in $(seq 1 100); do
    if "$cloud" --data "$cloud_data" --port "$cloud_port" --ping; then
      break
    fi
    if ! kill -0 "$cloud_pid" 2>/dev/null; then
      echo "run: the local cloud did not start (is port $cloud_port taken by another program?)" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ! "$cloud" --data "$cloud_data" --port "$cloud_port" --ping; then
    echo "run: the local cloud does not answer on 127.0.0.1:$cloud_port" >&2
    exit 1
  fi
fi

# The AI assistant tool (Quorlix_AI) talks to the AI service stand-in on
# 127.0.0.1:18444, where the staged Zuvex/aiservice.ini points (its CA file
# is the one made in localcloud/aiservice). It ends with this script.
ai="$stage/localcloud/quorlix-aiservice"
ai_port=18444
if (exec 3<>"/dev/tcp/127.0.0.1/$ai_port") 2>/dev/null; then
  echo "run: using the AI service already listening on 127.0.0.1:$ai_port"
else
  "$ai" --data "$cloud_data/aiservice" --port "$ai_port" --exit-with-parent &
  ai_pid=$!
  # Up to 10 s for the first start to make its certificates and listen.
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$ai_port") 2>/dev/null; then
      break
    fi
    if ! kill -0 "$ai_pid" 2>/dev/null; then
      echo "run: the AI service did not start (is port $ai_port taken?); the AI assistant will not connect" >&2
      break
    fi
    sleep 0.1
  done
fi

# The scanner program lists SANE's "test" device beside the machine's own
# scanners, so "Create from scanner" can be tried without one: SANE reads a
# private configuration in build/run-sane first and the machine's after it,
# which stays as it is. QX_SANE_TEST_DEVICE=0 leaves SANE as the machine has it.
if [ "${QX_SANE_TEST_DEVICE:-1}" != 0 ]; then
  SANE_CONFIG_DIR="$(bash scripts/sane-test-device.sh "$PWD/build/run-sane")"
  export SANE_CONFIG_DIR
  echo "run: the scanner list offers SANE's test device (\"Noname frontend-tester\") beside this machine's scanners"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$program" "$@"
else
  echo "run: no display found; starting Quorlix on a virtual screen (Xvfb)."
  xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
fi
