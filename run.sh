#!/usr/bin/env bash
# Encodes audio files to MP3 through the plug-in, the way the converter host drives it.
#   ./run.sh [enchost encode arguments]   e.g. ./run.sh --settings "-V 2" -j 2 song.flac take.wav
#   ./run.sh                              encodes a generated 10-second demo chord to demo.mp3
# Installs missing Debian packages and builds (Release, in build/) when needed; JOBS=N limits
# the parallel build.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build"

"$root/scripts/install-packages.sh" test >&2

# A build tree that exists keeps its own configuration (test.sh shares it).
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
log="$build/run-build.log"
if ! cmake --build "$build" --target enchost enchost_demo -j"${JOBS:-$(nproc 2>/dev/null || echo 2)}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed (log above, also in $log)" >&2
    exit 1
fi

enchost="$build/host/enchost"
if [ $# -eq 0 ]; then
    "$build/host/enchost_demo" "$build/demo.wav"
    exec "$enchost" encode --settings "-V 2" "$build/demo.wav" -o "$root/demo.mp3"
fi
exec "$enchost" encode "$@"
