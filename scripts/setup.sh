#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: when every
# package is present it does nothing, and it runs apt-get update only when something
# is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-svg-dev
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libxml2-dev libxslt1-dev libsqlite3-dev libcurl4-openssl-dev
  # xmllint: the peer bench_validate times the check against.
  libxml2-utils
  libgtest-dev
  # GLib's key-file and shell parsers read back the desktop entry -Register writes.
  libglib2.0-dev
  fonts-dejavu-core
  # A second fixed-pitch family: the widget tests run again under it
  # (tests/support/fonts/other-monospace.conf); fc-match checks it is in force.
  fonts-liberation fontconfig
  # The tests on a real X server: the server, a window manager, and Xlib with
  # its XTest extension for the probe that reads pixels and types keys.
  xvfb openbox libx11-dev libxtst-dev
)
# Only the fuzz targets need clang and its sanitizer runtime.
if [ "${WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
