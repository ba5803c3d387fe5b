#!/usr/bin/env bash
# Builds lame.exe for 64-bit Windows from Debian's own lame source package and puts it where the
# plug-in looks for it: OUT/mp3 (Lame)/lame.exe (OUT defaults to build-windows/).
# The result is cached in OUT/lame/<Debian source version>/ and checked under Wine before it is
# kept, so a second run only compares one file.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
script="$root/scripts/build-lame-windows.sh"
. "$root/scripts/debian-source.sh"

# The Windows program is built from the same source as the native lame it is compared with.
version=$(debian_source_version lame)
cache="$out/lame/$version"
# The build recipe is this script and its fetch: a change to them must not be answered from an
# older cache.
recipe=$(cat "$script" "$root/scripts/debian-source.sh" | sha256sum | cut -c1-16)
target_dir="$out/mp3 (Lame)"

install_cached() {
    mkdir -p "$target_dir"
    if ! cmp -s "$cache/lame.exe" "$target_dir/lame.exe"; then
        cp "$cache/lame.exe" "$target_dir/lame.exe.part"
        mv -f "$target_dir/lame.exe.part" "$target_dir/lame.exe"
    fi
}

cache_is_current() { [ -f "$cache/lame.exe" ] && [ "$(cat "$cache/recipe" 2>/dev/null)" = "$recipe" ]; }

# LAME's frontend has a wmain that takes UTF-16 arguments and opens files with _wfopen, but it is
# fenced off for MinGW; the narrow main cannot open names outside the ANSI code page.
enable_unicode_entry() {
    local file
    for file in main.c get_audio.c parse.c timestatus.c; do
        sed -i 's/defined( *_WIN32 *) *&& *!defined( *__MINGW32__ *)/defined(_WIN32)/' "$1/frontend/$file"
        if grep -q '__MINGW32__' "$1/frontend/$file"; then
            echo "frontend/$file keeps a MinGW guard: the Unicode patch no longer fits" >&2
            return 1
        fi
    done
}

compile() {
    local source=$1 jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -gt 8 ] && jobs=8
    (
        cd "$source"
        ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
            --disable-shared --enable-static --disable-gtktest CFLAGS=-O2 LDFLAGS=-static
        # -municode only at make time: configure's test programs have no wmain.
        make -j"$jobs" LDFLAGS="-static -municode"
    ) >"$source/../build.log" 2>&1 || { tail -30 "$source/../build.log" >&2; return 1; }
    echo "$source/frontend/lame.exe"
}

windows_path() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }

# Proves the two things the build is for: the program runs under Windows, and a name with spaces
# and characters outside every ANSI code page opens, with the same MP3 bytes as the native lame.
verify() {
    local exe=$1 work=$2
    . "$root/scripts/windows-env.sh"
    windows_env_up "$out/wine"
    trap windows_env_down EXIT
    wine "$exe" --version | tr -d '\r' | grep -q '^LAME 64bits version' ||
        { echo "lame.exe --version failed under Wine" >&2; return 1; }
    local folder="$work/check/Ωμέγα 音楽 folder"
    mkdir -p "$folder"
    perl -e 'print pack("s<*", map { int(9000 * sin($_ * 0.0627)), int(7000 * sin($_ * 0.0411)) } 0 .. 44099)' \
        >"$folder/tone ü.raw"
    # Constant and average bit rates give the same bytes; -V does not, as the MinGW runtime's
    # pow and log differ from glibc's in the last bits and VBR decisions follow them.
    local options=(-r -s 44.1 --bitwidth 16 --signed --little-endian -m j -b 192 --quiet)
    # Debian's lame reads through libsndfile and warns that -r may seek; that is harmless here.
    lame "${options[@]}" "$folder/tone ü.raw" "$work/check/native.mp3" 2>"$work/check/native.log" ||
        { cat "$work/check/native.log" >&2; return 1; }
    wine "$exe" "${options[@]}" "$(windows_path "$folder/tone ü.raw")" "$(windows_path "$folder/Tōne – 試験.mp3")" ||
        { echo "lame.exe could not encode to a non-ASCII path under Wine" >&2; return 1; }
    cmp "$work/check/native.mp3" "$folder/Tōne – 試験.mp3" ||
        { echo "lame.exe and the native lame encode differently" >&2; return 1; }
}

build_into_cache() {
    # A failed build leaves its work folder for inspection until the next attempt.
    rm -rf "$out"/lame/work.*
    local work
    work=$(mktemp -d "$out/lame/work.XXXXXX")
    local source exe
    debian_source_fetch "$work" "lame=$version"
    source=$(debian_source_folder "$work" lame)
    enable_unicode_entry "$source"
    exe=$(compile "$source")
    verify "$exe" "$work"
    rm -rf "$cache"
    mkdir -p "$cache"
    cp "$exe" "$cache/lame.exe"
    echo "$recipe" >"$cache/recipe"
    rm -rf "$work"
}

mkdir -p "$out/lame"
(
    # Two builds of the same folder at once wait for each other instead of sharing work files.
    flock 9
    if ! cache_is_current; then
        echo "building lame.exe $version from Debian's source package"
        build_into_cache
    fi
    install_cached
) 9>"$out/lame/.lock"
