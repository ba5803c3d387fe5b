#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those missing.
#   test  - build, run and test (compilers, GoogleTest, lame, libsndfile, TagLib, libmpg123, a comma
#           locale; mpg123 and ffprobe, which the host tests ask for a file's length)
#   bench - the above plus Google Benchmark and the peer libraries the benchmarks compare with
#   windows - the test packages plus the mingw-w64 cross compiler, Wine with its fonts, a virtual
#             X display and its tools, dpkg-dev for building LAME from Debian's source package,
#             python3, which draws the DLL's icons and logo, and the benchmark libraries whose
#             source versions the Windows builds of them follow
set -euo pipefail
task=${1:-test}
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev lame libsndfile1-dev libtag1-dev libmpg123-dev
          clang libclang-rt-14-dev binutils locales mpg123)
# ffprobe comes with ffmpeg, whose recommended packages (some 25 more, GPU drivers among them)
# no test needs.
lean_packages=(ffmpeg)
[ "$task" = bench ] && packages+=(libbenchmark-dev libsoxr-dev libsamplerate0-dev libfftw3-dev hyperfine)
[ "$task" = windows ] && packages+=(googletest g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine
                                    xvfb xauth xdotool imagemagick x11-utils dpkg-dev python3
                                    libbenchmark-dev libsoxr-dev libsamplerate0-dev libfftw3-dev)

missing_of() {
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || echo "$package"
    done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t lean_missing < <(missing_of "${lean_packages[@]}")
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
if [ $((${#missing[@]} + ${#lean_missing[@]})) -gt 0 ]; then
    echo "installing: ${missing[*]} ${lean_missing[*]}"
    as_root apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    if [ ${#lean_missing[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${lean_missing[@]}" >/dev/null
    fi
fi

# The number-text tests run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
fi
