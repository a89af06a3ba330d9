#!/usr/bin/env bash
# Installs what is missing, builds the program, and starts QOLVA on its
# default program folder (~/.local/share/qolva); extra arguments go to the
# program (--home DIR names another folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "Building the program into ./build (the first build takes a few minutes)..."
bash scripts/build.sh qolva
exec build/bin/qolva "$@"
