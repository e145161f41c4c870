#!/usr/bin/env bash
# Runs one benchmark (bench/NAME.ts) against the built host, under Xvfb and a session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: bench/run.sh NAME}
export VELMORA_EXECUTABLE="${VELMORA_EXECUTABLE:-$PWD/build/velmora}"
exec tests/support/with-session.sh npx vite-node "bench/$name.ts"
