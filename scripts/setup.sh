#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine: the
# compiler and CMake, ncurses, GoogleTest, Capstone, and the tools that build
# the DOS fixture programs. As root it installs what is missing; otherwise it
# names the packages to install.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libcapstone-dev
          nasm fasm bcc bin86 elks-libc tmux)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "setup: please install: ${missing[*]}" >&2
  echo "       e.g. sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
