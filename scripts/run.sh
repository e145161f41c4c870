#!/usr/bin/env bash
# Builds and starts the application: the window where a display exists, else browser mode with its
# address printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/velmora "$@"
else
  echo "No display: starting in browser mode. Open the address below in a browser on this machine."
  exec build/velmora --serve "$@"
fi
