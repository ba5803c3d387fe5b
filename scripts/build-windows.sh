#!/usr/bin/env bash
# Cross-builds the Windows DLL, its tests, enchost.exe and the benchmarks into build-windows/,
# with lame.exe in "build-windows/mp3 (Lame)/": that folder is what a user copies next to the host.
#   scripts/build-windows.sh           build what builds for Windows
#   scripts/build-windows.sh --test    the same, then run the suite under Wine
#   scripts/build-windows.sh --probe   build every folder into build-windows-probe/ and list what
#                                      still fails to compile or link for Windows, by file
# JOBS=N sets the parallel jobs of the builds and the suite (default: the cores, at most 8).
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-build}
case "$mode" in build|--test|--probe) ;; *) echo "usage: $0 [--test|--probe]" >&2; exit 2 ;; esac
out="$root/build-windows"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 8 ] && jobs=8

"$root/scripts/install-packages.sh" windows

. "$root/scripts/windows-env.sh"
windows_env_up "$out/wine"
trap windows_env_down EXIT

"$root/scripts/build-lame-windows.sh" "$out"
# The tests decode what LAME wrote with the same library as the Linux tests.
mpg123=$("$root/scripts/build-mpg123-windows.sh" "$out")
bench_libs=$("$root/scripts/build-bench-libs-windows.sh" "$out")

configure() {
    cmake -S "$root/cmake/windows" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_WINE_PREFIX="$out/wine" \
        -DMP3_MPG123_WINDOWS="$mpg123" "${@:2}" >/dev/null
}

# What the configuration should have produced but did not.
list_missing() {
    local output
    while read -r output; do
        [ -e "$output" ] || echo "$output"
    done <"$1/outputs.txt"
}

# Each failing source with its first errors, and the targets that could not be made.
summarise_probe() {
    local log=$1
    echo "== sources that do not compile for Windows (first errors of each)"
    grep -E '^[^ ]+\.(cpp|h):[0-9]+:[0-9]+: (fatal )?error:' "$log" |
        sed "s|^$root/||" | awk -F: '!seen[$1 FS $4 FS $5]++' | sort -t: -k1,1 -s | awk -F: '
            $1 != file { file = $1; shown = 0; print file }
            shown < 3 { sub(/^[^:]+:[0-9]+:[0-9]+: /, ""); print "    " $0; shown++ }'
    echo "== link failures (undefined references, by symbol)"
    grep -oE "undefined reference to \`[^']+'" "$log" | sort | uniq -c | sort -rn | head -40
    echo "== programs and DLLs not made"
    list_missing "$(dirname "$log")" | sed "s|^$root/||"
    echo "== warnings"
    grep -E ': warning:' "$log" | sed "s|^$root/||" | sort -u | head -40
}

if [ "$mode" = --probe ]; then
    probe="$root/build-windows-probe"
    mkdir -p "$probe"
    log="$probe/probe.log"
    (
        flock 9
        configure "$probe" -DMP3_WINDOWS_PROBE=ON -DMP3_WINDOWS_BENCH_LIBS="$bench_libs"
        cmake --build "$probe" -j"$jobs" -- -k >"$log" 2>&1 && echo "everything builds for Windows" ||
            summarise_probe "$log"
    ) 9>"$probe/.build.lock"
    echo "(full log: $log)"
    exit 0
fi

(
    # Two runs on one folder take turns: CMake's build tree is not made to be shared.
    flock 9
    configure "$out" -DMP3_WINDOWS_BENCH_LIBS="$bench_libs"
    cmake --build "$out" -j"$jobs"
    if [ "$mode" = --test ]; then
        windows_start_server
        # A Wine process that hangs fails its test instead of the whole run. About one run in
        # three, one test program under Wine exits at once with no output (Wine's start, not the
        # test): a failed test runs once more, and only a second failure fails the suite.
        status=0
        ctest --test-dir "$out" --output-on-failure -j"$jobs" --timeout 150 --repeat until-pass:2 ||
            status=$?
        windows_stop_server
        exit "$status"
    fi
) 9>"$out/.build.lock"
