#!/usr/bin/env bash
# Runs a command under a virtual display (Xvfb) and a private D-Bus session with an unlocked
# gnome-keyring, so the window and the credential store are real in tests.
set -euo pipefail
if [ -z "${VELMORA_IN_SESSION:-}" ]; then
  export VELMORA_IN_SESSION=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@"
fi
keyring_dir=$(mktemp -d)
export XDG_DATA_HOME_KEYRING="$keyring_dir"
eval "$(printf '' | HOME="$keyring_dir" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
eval "$(HOME="$keyring_dir" gnome-keyring-daemon --start --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
rm -rf "$keyring_dir"
exit $status
