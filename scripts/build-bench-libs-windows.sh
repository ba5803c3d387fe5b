#!/usr/bin/env bash
# Builds what the Windows benchmarks link, which Debian ships for Linux only: Google Benchmark and
# the peers soxr, libsamplerate and FFTW, each from Debian's own source package, static, for
# x86_64-w64-mingw32. Each lands in OUT/bench-libs/<source>/<Debian source version>/ (OUT defaults
# to build-windows/), with include/ and lib/ and, for Google Benchmark, its CMake package; a
# second run only reads four recipe files. Prints the folder that holds the four.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
libs="$out/bench-libs"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
. "$root/scripts/debian-source.sh"

# Each Debian source and the native package whose version it must match: the Windows benchmark
# compares against the same peer code as the Linux one.
sources=(benchmark:libbenchmark-dev libsoxr:libsoxr-dev libsamplerate:libsamplerate0-dev
         fftw3:libfftw3-dev)
# The recipe is this script, its fetch and the toolchain: a change to them must not be answered
# from an older cache.
recipe=$(cat "$0" "$root/scripts/debian-source.sh" "$toolchain" | sha256sum | cut -c1-16)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8

# Debian builds these with -O2 (dpkg-buildflags); the peers' speed is what is being compared.
cmake_package() {
    local source=$1 prefix=$2
    shift 2
    cmake -S "$source" -B "$source/build-windows" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS=-O2 -DCMAKE_CXX_FLAGS=-O2 \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF "$@" &&
        cmake --build "$source/build-windows" -j"$jobs" &&
        cmake --install "$source/build-windows"
}

build_package() {
    local name=$1 version=$2 source=$3 prefix=$4
    case "$name" in
        benchmark)
            cmake_package "$source" "$prefix" -DBENCHMARK_ENABLE_TESTING=OFF \
                -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
                -DBENCHMARK_INSTALL_DOCS=OFF -DGIT_VERSION="${version%%-*}" ;;
        libsoxr)
            # One thread in the benchmark, so no OpenMP; the libsamplerate-like interface would
            # clash with the real libsamplerate linked beside it.
            cmake_package "$source" "$prefix" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
                -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF ;;
        libsamplerate)
            cmake_package "$source" "$prefix" -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF ;;
        fftw3)
            # Debian's double-precision amd64 build: SSE2 and AVX codelets. The serial library
            # alone, since the benchmark plans single-threaded. msvcrt has no posix_memalign, and
            # the SIMD codelets need aligned blocks: FFTW aligns them itself.
            (
                cd "$source" &&
                    ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
                        --prefix="$prefix" --disable-shared --enable-static --disable-fortran \
                        --enable-sse2 --enable-avx --with-our-malloc CFLAGS=-O2 &&
                    make -j"$jobs" && make install
            ) ;;
    esac
}

cache_is_current() { [ "$(cat "$1/recipe" 2>/dev/null)" = "$recipe" ]; }

build_into_cache() {
    local work=$libs/work
    # A failed build leaves its work folder for inspection until the next attempt.
    rm -rf "$work"
    mkdir -p "$work"
    echo "building for Windows from Debian's source packages: ${stale[*]}" >&2
    debian_source_fetch "$work" "${stale[@]}"
    local entry name version cache folder
    for entry in "${stale[@]}"; do
        name=${entry%%=*} version=${entry#*=}
        cache="$libs/$name/$version"
        folder=$(debian_source_folder "$work" "$name")
        rm -rf "$cache"
        local started=$SECONDS
        if ! build_package "$name" "$version" "$folder" "$cache/prefix" >"$work/$name.log" 2>&1; then
            tail -30 "$work/$name.log" >&2
            echo "the Windows build of $name failed (log: $work/$name.log)" >&2
            return 1
        fi
        echo "$recipe" >"$cache/recipe"
        echo "built $name $version in $((SECONDS - started)) s" >&2
    done
    rm -rf "$work"
}

mkdir -p "$libs"
(
    # Two builds of the same folder at once wait for each other instead of sharing work files.
    flock 9
    stale=()
    for pair in "${sources[@]}"; do
        version=$(debian_source_version "${pair#*:}")
        cache_is_current "$libs/${pair%%:*}/$version" || stale+=("${pair%%:*}=$version")
        # The benchmark's build finds each library under a fixed name.
        mkdir -p "$libs/${pair%%:*}"
        ln -sfn "$version/prefix" "$libs/${pair%%:*}/current"
    done
    [ ${#stale[@]} -eq 0 ] || build_into_cache
) 9>"$libs/.lock"
echo "$libs"
