#!/usr/bin/env bash
# Installs what is missing, builds Kleevo and starts the note on the current display.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKLEEVO_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
exec build/release/kleevo "$@"
