#!/usr/bin/env bash
# The WebDriver client against a stand-in server, then end-to-end tests in both
# engine families: the real app in WebKitGTK under WebKitWebDriver, and the
# front end in Chromium against the asset server; then the app as a desktop
# citizen, driven with xdotool (menus, keys, signals, drops).
# The suites start what they need (Xvfb, the WebDriver server, the asset server,
# the mock service) and stop it; the trap below stops whatever is left if a
# suite dies on the way. Screenshots land in build/e2e-artifacts/.
set -uo pipefail
cd "$(dirname "$0")/../.."

build_dir=${TIDEWISP_BUILD_DIR:-build}
app="$build_dir/native/linux/tidewisp"
asset_server="$build_dir/native/tools/asset-server/tidewisp-asset-server"
for binary in "$app" "$asset_server"; do
    if [ ! -x "$binary" ]; then
        echo "60-e2e: $binary is missing; build the default preset first" >&2
        exit 1
    fi
done
for tool in Xvfb WebKitWebDriver chromium node; do
    if ! command -v "$tool" >/dev/null; then
        echo "60-e2e: $tool is not installed (scripts/apt/test.txt)" >&2
        exit 1
    fi
done

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-e2e.XXXXXX")
export TIDEWISP_E2E_RUN_DIR="$run_dir"

# Stops every process group a suite recorded, then removes the run folder.
stop_leftovers() {
    local pids=() pid
    if [ -f "$run_dir/pids" ]; then
        mapfile -t pids < "$run_dir/pids"
    fi
    for pid in "${pids[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 -- "-$pid" 2>/dev/null || break
            sleep 0.3
        done
        kill -KILL -- "-$pid" 2>/dev/null
    done
    rm -rf "$run_dir"
}
trap stop_leftovers EXIT
trap 'exit 130' INT TERM

rm -rf "$build_dir/e2e-artifacts"
mkdir -p "$build_dir/e2e-artifacts"

status=0
for suite in tests/e2e/webdriver.test.mjs tests/e2e/webkit.test.mjs tests/e2e/chromium.test.mjs tests/e2e/desktop.test.mjs; do
    echo "--- $suite"
    timeout --kill-after=10 600 node --test --test-reporter=spec "$suite" || status=1
done

echo "e2e screenshots: $(ls "$build_dir/e2e-artifacts" | tr '\n' ' ')"
exit $status
