#!/bin/sh
# Installs what `make web` and the browser tests need, when missing: the
# Emscripten compiler, Chromium, Node.js with npm, and a deb-src entry so
# that `apt-get source libxmp` can fetch the music library's source to be
# compiled to WebAssembly. `make play` and `make test` never run this.
set -eu

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

packages="emscripten chromium dpkg-dev python3"
missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $package" ;;
    esac
done
# A Node.js that did not come from Debian brings its own npm; Debian's npm
# would ask for Debian's nodejs in its place.
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"

# The source list: every Debian entry of the machine, as deb-src.
need_update=""
if ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding deb-src entries for Debian's source packages"
    for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] && grep -qs 'debian' "$list" || continue
        sed 's/^Types: *deb$/Types: deb-src/' "$list" |
            $sudo tee "/etc/apt/sources.list.d/$(basename "$list" .sources)-src.sources" >/dev/null
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list |
            $sudo tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    fi
    need_update=yes
fi

if [ -n "$missing" ] || [ -n "$need_update" ]; then
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -q
fi
if [ -n "$missing" ]; then
    echo "Installing missing packages:$missing"
    # shellcheck disable=SC2086
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends $missing
fi
