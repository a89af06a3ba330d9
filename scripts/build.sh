#!/usr/bin/env bash
# Configures and builds into ./build: the targets named as arguments (the
# program alone: qolva), or without arguments everything, tests and
# benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
