#!/bin/sh
# Installs the Debian packages the build, the show and the tests need, when
# any is missing. Uses sudo when not run as root.
set -eu

packages="build-essential cmake pkg-config libsdl2-dev libx11-dev libxmp-dev libpng-dev libpulse-dev \
libgtest-dev libgmock-dev libbenchmark-dev ffmpeg imagemagick xvfb xauth xdotool tmux \
openmpt123 clang \
dpkg-dev help2man lintian desktop-file-utils man-db groff-base \
pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-bin dbus-daemon"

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
