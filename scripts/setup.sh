#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, when any is missing, with
# apt-get: directly as root, through sudo otherwise. Without sudo it names what to install as
# root and stops.
# Usage: scripts/setup.sh [PACKAGE...]         the usual packages and these
#        scripts/setup.sh --only PACKAGE...    these alone
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  libgtest-dev libgmock-dev libbenchmark-dev
  faketime
  strace ntfs-3g acl
  qt6-base-dev libgl-dev qt6-wayland
  xvfb xauth fonts-liberation
)
if [[ ${1:-} == --only ]]; then
  shift
  packages=()
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "setup: missing Debian packages: ${missing[*]}" >&2
    echo "setup: install them as root (su -c 'apt-get install ${missing[*]}'), or install sudo," \
      "or run make as root" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
