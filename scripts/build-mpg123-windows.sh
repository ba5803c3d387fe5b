#!/usr/bin/env bash
# Builds libmpg123 for 64-bit Windows from Debian's own mpg123 source package, for the Windows
# tests that decode what the DLL's LAME wrote (Debian has no mingw build of it). Installs the
# static library and its header into OUT/mpg123/<Debian source version>/ (OUT defaults to
# build-windows/) and prints that folder; a second run only checks the cache.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
script="$root/scripts/build-mpg123-windows.sh"
. "$root/scripts/debian-source.sh"

# The same source as the native libmpg123 the Linux tests decode with.
version=$(debian_source_version libmpg123-dev)
cache="$out/mpg123/$version"
# The build recipe is this script and its fetch: a change to them must not be answered from an
# older cache.
recipe=$(cat "$script" "$root/scripts/debian-source.sh" | sha256sum | cut -c1-16)

cache_is_current() {
    [ -f "$cache/lib/libmpg123.a" ] && [ -f "$cache/include/mpg123.h" ] &&
        [ "$(cat "$cache/recipe" 2>/dev/null)" = "$recipe" ]
}

compile() {
    local source=$1 prefix=$2 jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -gt 8 ] && jobs=8
    (
        cd "$source"
        # The library alone, with the generic x86-64 decoder set that picks SSE or AVX at run
        # time; no programs, output modules or plug-in loading.
        ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" \
            --disable-shared --enable-static --disable-components --enable-libmpg123 \
            --disable-modules --with-cpu=x86-64 CFLAGS=-O2
        make -j"$jobs"
        make install
    ) >"$source/../build.log" 2>&1 || { tail -30 "$source/../build.log" >&2; return 1; }
}

build_into_cache() {
    # A failed build leaves its work folder for inspection until the next attempt.
    rm -rf "$out"/mpg123/work.*
    local work source
    work=$(mktemp -d "$out/mpg123/work.XXXXXX")
    source=$(debian_source mpg123 "$version" "$work")
    compile "$source" "$work/prefix"
    rm -rf "$cache"
    mkdir -p "$cache"
    cp -r "$work/prefix/include" "$work/prefix/lib" "$cache/"
    echo "$recipe" >"$cache/recipe"
    rm -rf "$work"
}

mkdir -p "$out/mpg123"
(
    # Two builds of the same folder at once wait for each other instead of sharing work files.
    flock 9
    if ! cache_is_current; then
        echo "building libmpg123 $version from Debian's source package" >&2
        build_into_cache
    fi
) 9>"$out/mpg123/.lock"
echo "$cache"
