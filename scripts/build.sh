#!/usr/bin/env bash
# Builds the front end (dist/) and the host executable (build/velmora); with --tests, the host tests
# (build/tests/host) too, which take most of a first build's time.
set -euo pipefail
cd "$(dirname "$0")/.."
configure=()
targets=(--target velmora)
for arg in "$@"; do
  case "$arg" in
    --tests)
      configure=(-DVELMORA_TESTS=ON)
      targets=()
      ;;
    *)
      echo "usage: scripts/build.sh [--tests]" >&2
      exit 2
      ;;
  esac
done
npx vite build --logLevel warn
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${configure[@]}" >/dev/null
cmake --build build -j"$(nproc)" "${targets[@]}"
# The installation settings (default passwords, hashed) ship beside the executable.
cp config/installation.json build/installation.json
