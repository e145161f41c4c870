#!/usr/bin/env bash
# Installs every Debian and npm dependency of the build and the tests. Idempotent: apt-get runs only
# for packages that are missing, npm ci only when the lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsqlite3-dev libcurl4-openssl-dev
  libsecret-1-dev libsodium-dev libbrotli-dev nlohmann-json3-dev libgtest-dev googletest
  clang-format
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  chromium poppler-utils python3 python3-aiosmtpd python3-openpyxl openssl minisign
  fonts-dejavu-core
)
# Node.js may come from another source than Debian (with its own npm): install Debian's only if absent.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=node_modules/.velmora-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
