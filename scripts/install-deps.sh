#!/usr/bin/env bash
# Installs the Debian packages the builds, the Wine test run and the demo need.
# Idempotent and quick when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev googletest
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 fonts-wine xvfb x11-apps imagemagick fonts-liberation
  gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386
  librsvg2-bin sox libsox-fmt-mp3 python3 openssl
  dovecot-core dovecot-pop3d dovecot-imapd mpop fetchmail
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
# The system dovecot service must never start on a developer machine: the tests run their own instance.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
