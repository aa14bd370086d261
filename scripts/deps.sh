#!/bin/sh
# Installs what Kelvane needs to build, run and test, from Debian's packages.
set -eu
packages="build-essential cmake ninja-build pkg-config
  qt6-base-dev libx11-dev libxrandr-dev
  libgtest-dev libgmock-dev libbenchmark-dev time
  clang libclang-rt-14-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-utils x11-xserver-utils xdotool
  fonts-liberation2 imagemagick
  libxcvt-dev edid-decode shellcheck clang-format file e2fsprogs
  desktop-file-utils appstream systemd dbus python3-dbusmock
  wine weston xwayland qt6-wayland
  libwayland-dev wayland-protocols librust-wayland-protocols-dev sway wlr-randr
  plasma-wayland-protocols dbus-daemon libglib2.0-bin mutter kwin-wayland"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
