#!/usr/bin/env bash
# The rate converter's speed on Windows against Linux, same commit, same machine, same data:
# builds bench/resampler_speed for both (build-bench/ and build-windows-bench/, folders of their
# own so that neither the default builds nor ./test.sh see it), runs the two in turn, Linux then
# Windows under Wine, for several rounds, and prints from the best time of each side
#   kernels linux avx2
#   kernels windows avx2
#   ratio 44100->48000 windows/linux 1.03
# Taking turns keeps a load that comes and goes on the shared machine from favouring one side.
#   bench/compare-windows.sh [ROUNDS [SECONDS]]    (defaults: 5 rounds of a 60 s signal)
set -Eeuo pipefail
shopt -s inherit_errexit
# The builds and Wine's first start run quietly: a step that fails must still say which it was.
trap 'echo "compare-windows.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
seconds=${2:-60}
linux="$root/build-bench"
windows="$root/build-windows-bench"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

"$root/bench/setup.sh"
"$root/scripts/install-packages.sh" windows

cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_BENCH=ON -DMP3_TESTS=OFF \
    >/dev/null
cmake --build "$linux" -j"$jobs" --target resampler_speed >/dev/null

. "$root/scripts/windows-env.sh"
windows_env_up "$windows/wine"
trap windows_env_down EXIT
cmake -S "$root/cmake/windows" -B "$windows" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMP3_WINE_PREFIX="$windows/wine" -DMP3_WINDOWS_BENCH=ON -DMP3_TESTS=OFF >/dev/null
cmake --build "$windows" -j"$jobs" --target resampler_speed >/dev/null

results=$(mktemp)
trap 'rm -f "$results"; windows_env_down' EXIT
options=(--seconds="$seconds" --repetitions=3)
for ((round = 1; round <= rounds; round++)); do
    "$linux/bench/resampler_speed" "${options[@]}" | sed 's/^/linux /' >>"$results"
    wine "$windows/resampler_speed.exe" "${options[@]}" | tr -d '\r' | sed 's/^/windows /' \
        >>"$results"
done

# Per side the kernel set it chose (one line each, however many rounds) and the best time of
# every pair, then the ratio of the two.
awk '
    $2 == "kernels" { kernels[$1] = $3 }
    $2 == "time" {
        key = $1 " " $3
        if (!(key in best) || $4 < best[key]) best[key] = $4
        if (!($3 in seen)) { seen[$3] = 1; order[++pairs] = $3 }
    }
    END {
        print "kernels linux " kernels["linux"]
        print "kernels windows " kernels["windows"]
        for (i = 1; i <= pairs; i++) {
            pair = order[i]
            printf "time %s linux %.6f windows %.6f\n", pair, best["linux " pair], best["windows " pair]
        }
        for (i = 1; i <= pairs; i++) {
            pair = order[i]
            printf "ratio %s windows/linux %.3f\n", pair, best["windows " pair] / best["linux " pair]
        }
    }' "$results"
