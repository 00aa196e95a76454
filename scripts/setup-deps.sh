#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Trevlin.
# Quiet, and only what is missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-networkauth-dev qt6-httpserver-dev qt6-websockets-dev
  qt6-l10n-tools libqt6svg6 qt6-qpa-plugins
  qtkeychain-qt6-dev nlohmann-json3-dev zlib1g-dev libgtest-dev libgmock-dev
  zsh xvfb xauth gnome-keyring dbus-x11 dbus imagemagick libsecret-tools
  iproute2 procps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
