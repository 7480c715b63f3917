#!/usr/bin/env bash
# Installs the Debian packages the game needs (and, with --tests, what the
# tests need too). Skips everything that is already installed.
set -euo pipefail

# gettext's msgfmt compiles the message catalogues.
runtime=(cmake ninja-build g++ pkg-config gettext
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libepoxy-dev libphysfs-dev libfreetype-dev libfontconfig-dev zlib1g-dev libenet-dev
  libminiupnpc-dev libnatpmp-dev
  libgl1-mesa-dri libegl-mesa0 libegl1 fontconfig
  fonts-horai-umefont fonts-aoyagi-soseki)
# iproute2 and iptables build the simulated internet and home routers of the
# invite-code tests (network namespaces, as root); miniupnpd (its iptables
# flavour) is the home router that opens ports on request.
# desktop-file-utils and appstream check the menu entry and metainfo; cpack
# builds the Debian package with dpkg-dev's dpkg-shlibdeps and file.
testing=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
  desktop-file-utils appstream dpkg-dev file
  iproute2 iptables miniupnpd-iptables)

packages=("${runtime[@]}")
if [ "${1:-}" = "--tests" ]; then packages+=("${testing[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
