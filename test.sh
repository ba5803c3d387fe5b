#!/usr/bin/env bash
# Runs every test on a fresh Debian machine: installs what is missing, builds, runs the suite,
# then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzz run,
# then the Windows DLL and its suite, cross-built and run under Wine.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

./scripts/install-packages.sh test
# Each stage's wall time, printed at the end, so a slow stage shows where the budget goes.
stages=()
stage_started=$SECONDS
stage_done() {
    stages+=("$1 $((SECONDS - stage_started)) s")
    stage_started=$SECONDS
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
stage_done linux

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMP3_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
stage_done sanitizers

./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
stage_done fuzzing

./scripts/build-windows.sh --test
# enchost.exe is run under Wine from the Linux side, now that the Windows programs exist.
ctest --test-dir build --output-on-failure -R '^(Modes/)?WindowsHost'
stage_done windows
printf 'stage times:'
printf ' %s,' "${stages[@]}"
echo
echo "all tests passed"
