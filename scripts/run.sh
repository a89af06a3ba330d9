#!/usr/bin/env bash
# Installs what is missing, builds, and starts QOLVA on its default program
# folder (~/.local/share/qolva); extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec build/bin/qolva "$@"
