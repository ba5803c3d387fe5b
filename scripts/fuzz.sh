#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_TESTS=OFF -DMP3_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    corpus="build-fuzz/corpus/$(basename "$fuzzer")"
    mkdir -p "$corpus"
    cp tests/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
    cp tests/fuzz/seeds/"$(basename "$fuzzer")"/* "$corpus"/ 2>/dev/null || true
    echo "fuzzing $(basename "$fuzzer") for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
done
