#!/usr/bin/env bash
# Installs what the app needs, builds it and starts it. Without a display it runs the app
# under a virtual one, saves a screenshot of the window once the page has loaded and closes it.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

ensure_apt scripts/apt/build.txt || exit 1
ensure_node || exit 1
configure_and_build || exit 1

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/native/linux/tidewisp
fi
exec bash scripts/headless-run.sh
