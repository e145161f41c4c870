#!/usr/bin/env bash
# Builds everything, the host tests included, and runs every check: type check, linters, host tests
# (CTest), front-end tests (Vitest against the real host) and the browser journeys (headless Chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --tests

echo "== Type check"
npx tsc --noEmit -p tsconfig.json
echo "== ESLint"
npx eslint ui tests/e2e tests/support bench
echo "== clang-format"
find src manifest tests/host scripts -name '*.cpp' -o -name '*.hpp' | xargs clang-format --dry-run --Werror

export VELMORA_EXECUTABLE="$PWD/build/velmora"
export TZ=Africa/Tunis
# The host tests need a display for the window smoke test and a session bus for the keyring.
echo "== Host tests (CTest)"
tests/support/with-session.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
echo "== Front-end tests (Vitest)"
tests/support/with-session.sh npx vitest run
echo "== Browser journeys (Chromium)"
tests/support/with-session.sh npx vitest run --config vitest.e2e.config.ts
