#!/usr/bin/env bash
# Runs a command under a virtual display (Xvfb) and a private D-Bus session bus holding a
# gnome-keyring Secret Service with an unlocked default ("login") collection, so the window and the
# credential store are real in tests. Everything it starts lives in a temporary folder and ends with
# the command.
set -euo pipefail
if [ -z "${VELMORA_IN_SESSION:-}" ]; then
  export VELMORA_IN_SESSION=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@"
fi

session_dir=$(mktemp -d)
mkdir -m 700 "$session_dir/run"
keyring_pid=
cleanup() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null && wait "$keyring_pid" 2>/dev/null
  rm -rf "$session_dir"
}
trap cleanup EXIT

# The daemon keeps its keyrings and control socket in the temporary folder. A non-empty unlock
# password makes it create the "login" collection unlocked and as the default, so no prompt is ever
# shown (an empty one would ask the prompter, which nobody answers here).
printf 'velmora-test-session' |
  HOME="$session_dir" XDG_DATA_HOME="$session_dir/data" XDG_RUNTIME_DIR="$session_dir/run" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$session_dir/keyring.log" 2>&1 &
keyring_pid=$!

# Wait until the daemon owns the Secret Service name, so the bus never activates another one.
for _ in $(seq 1 100); do
  if dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  if ! kill -0 "$keyring_pid" 2>/dev/null; then
    echo "with-session: gnome-keyring-daemon exited:" >&2
    cat "$session_dir/keyring.log" >&2
    exit 1
  fi
  sleep 0.1
done

status=0
"$@" || status=$?
exit $status
