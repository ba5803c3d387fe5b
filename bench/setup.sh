#!/bin/sh
# Installs the peer libraries the benchmarks compare against. They link into bench/ only, never
# into the plug-in.
set -eu
missing=""
for package in libsoxr-dev libsamplerate0-dev libfftw3-dev libbenchmark-dev pkg-config; do
    dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
if [ -n "$missing" ]; then
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends $missing
fi
