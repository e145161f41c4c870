#!/usr/bin/env bash
# Builds the front end (dist/) and the host executable (build/velmora) with its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build --logLevel warn
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)"
# The installation settings (default passwords, hashed) ship beside the executable.
cp config/installation.json build/installation.json
