#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds per target,
# default 30), starting from its seeds in tests/fuzz/seeds/<target>/. A finding stops the script
# with the fuzzer's report; the input that caused it is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
# Undefined behaviour is a finding too, not a line in the log.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMP3_TESTS=OFF -DMP3_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p build-fuzz/findings
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    cp tests/fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
    log="build-fuzz/$name.log"
    echo "fuzzing $name for ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=60 -print_final_stats=1 \
            -artifact_prefix=build-fuzz/findings/ "$corpus" >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' "$log"
done
