#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test.
# This is the only place packages are named. Safe to run again: it does
# nothing when everything is present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt 5.15
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5sql5-sqlite
  # the toolkit's own texts (file dialogs, standard buttons) in Chinese
  qttranslations5-l10n
  libqt5svg5-dev qt5-image-formats-plugins
  # the WeChat sign-in page's web view
  qtwebengine5-dev
  # credential store (Secret Service) and a session bus for its test
  qtkeychain-qt5-dev gnome-keyring dbus libsecret-tools
  # fonts: the CJK face the windows load, extracted at build time, and
  # fontconfig, through which the program adds it to the system's fonts
  fonts-noto-cjk python3-fonttools libfontconfig-dev
  # TLS certificates for the tests' local servers
  openssl ca-certificates
  # a display for screenshot and start-up runs
  xvfb xauth x11-utils xdotool libxcb1-dev
  # a window manager for the tests that use windows as on a user's desktop
  openbox
  # the desktop's mail composer (xdg-email) and default applications (xdg-open)
  xdg-utils
  # Papyrant: PDF rendering; its tests lock PDFs, its benchmark compares tools
  libpoppler-qt5-dev libjpeg-dev poppler-utils qpdf img2pdf
  # library database: its benchmark compares against the SQLite shell; the
  # program stops a check of a large library through SQLite's own interface
  sqlite3 libsqlite3-dev
  # quorlix-localcloud: HTTPS server library and OpenSSL for its certificates
  libcpp-httplib-dev libssl-dev
  # the document camera: Qt Multimedia on GStreamer, edge detection on OpenCV
  qtmultimedia5-dev libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  # Kestravine: scanners through SANE (its "test" backend stands in for a device)
  libsane-dev libsane1 sane-utils
  # Quorlix_AI: the chat's WebSocket
  libqt5websockets5-dev
  # the image translation app: Qt Quick
  qtdeclarative5-dev qtquickcontrols2-5-dev qml-module-qtquick2 qml-module-qtquick-controls2
  qml-module-qtquick-layouts qml-module-qtquick-window2 qml-module-qtquick-dialogs
  qml-module-qt-labs-platform qml-module-qttest
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
