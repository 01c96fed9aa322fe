#!/bin/sh
# Installs, with apt-get, exactly the Debian packages that korvedit needs and that are missing.
# Usage: deps.sh [build|test|fuzz]...  (default: build)
set -e
build_pkgs="cmake ninja-build g++ pkg-config ccache make juce-modules-source libzita-resampler-dev libgtest-dev libgmock-dev libbenchmark-dev libjack-jackd2-dev libasound2-dev libfreetype-dev libfontconfig-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev libgig-dev libcli11-dev"
test_pkgs="xvfb xauth xdotool x11-utils imagemagick sox jackd2 jalv lilv-utils"
fuzz_pkgs="clang libclang-rt-14-dev"

wanted=""
[ $# -eq 0 ] && set -- build
for what in "$@"; do
    case "$what" in
        build) wanted="$wanted $build_pkgs" ;;
        test) wanted="$wanted $build_pkgs $test_pkgs" ;;
        fuzz) wanted="$wanted $build_pkgs $fuzz_pkgs" ;;
    esac
done

missing=""
for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
# jackd2 asks about realtime priority; a test machine needs no answer.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
