#!/bin/sh
# Installs the Debian packages that are missing, with sudo when not run as
# root:
#   install-deps.sh        what building and playing the show needs (make play)
#   install-deps.sh test   that, and what the tests, the benchmarks, the
#                          sanitizer and fuzzing runs and CI need
set -eu

# Building the programs and the show's files, and running the show.
play_packages="build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev libpng-dev libpulse-dev"
# GoogleTest and Google Benchmark; ffmpeg for demo-capture's videos and their
# tests; ImageMagick, Xvfb and xdotool for the window tests; tmux for the
# terminal tests; openmpt123 to check the module in a second player; clang
# for the fuzzers; the Debian package, manual page and menu entry tools for
# `make deb` and the install test; the sound servers for the sound server
# test.
test_packages="libgtest-dev libgmock-dev libbenchmark-dev ffmpeg imagemagick xvfb xauth xdotool tmux \
openmpt123 clang \
dpkg-dev help2man lintian desktop-file-utils man-db groff-base \
pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-bin dbus-daemon"

case "${1:-play}" in
    play) packages=$play_packages ;;
    test) packages="$play_packages $test_packages" ;;
    *) echo "usage: install-deps.sh [play|test]" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -q
# shellcheck disable=SC2086
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
