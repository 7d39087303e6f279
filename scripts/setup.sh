#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Orvanthe needs.
# Idempotent and quiet when everything is already present.
set -euo pipefail

packages=(
  # toolchain
  cmake g++ make ninja-build pkg-config clang-14 libclang-rt-14-dev
  # JUCE and the system codecs it is built against
  juce-modules-source zlib1g-dev libpng-dev libjpeg-dev
  libcurl4-openssl-dev libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  # libraries the program calls
  libtag1-dev nlohmann-json3-dev librubberband-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libpulse-dev libglib2.0-dev
  fonts-jetbrains-mono fonts-dejavu-core
  # the libraries whose copyright files the about window carries (the -dev packages pull them in)
  librubberband2 libtag1v5 libavcodec59 libpulse0 libglib2.0-0 libcurl4 libx11-6
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg sox pulseaudio pulseaudio-utils xvfb xauth
  dbus-daemon dbus-bin xdotool libxdamage-dev libxtst-dev python3 openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root (or install them with apt-get)." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
