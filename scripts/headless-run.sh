#!/usr/bin/env bash
# Runs the app on a private virtual display (for machines without one): waits until the home
# page has loaded and painted, and any dialog the app opened with it (the first start's key
# dialog) too, saves a screenshot of the window, closes the window and exits with the app's own
# exit code.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/xvfb.sh

app=${TIDEWISP_APP:-build/native/linux/tidewisp}
screenshot=build/screenshots/tidewisp-window.png
mkdir -p "$(dirname "$screenshot")"

app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null
    stop_xvfb
}
trap cleanup EXIT

start_xvfb || exit 1
echo "Running $app on virtual display $DISPLAY"
"$app" &
app_pid=$!

window=$(find_app_window "$app_pid" 60)
if [ -z "$window" ]; then
    kill -TERM "$app_pid" 2>/dev/null
    wait "$app_pid"
    code=$?
    app_pid=""
    echo "The app ended (exit code $code) before its window appeared." >&2
    exit $code
fi

if wait_for_painted_window "$window" "$app_pid" 60 "$screenshot"; then
    sleep 2 # let pictures, fonts and the first frames of the animation arrive, dialogs open
    wait_for_painted_app "$app_pid" 20 || echo "A window of the app did not paint within 20 s." >&2
    screenshot_as_shown "$window" "$screenshot"
    echo "Screenshot of the window: $(realpath "$screenshot")"
else
    echo "The page did not appear within 60 s." >&2
fi

close_app_window "$window" "$app_pid"
wait "$app_pid"
code=$?
app_pid=""
echo "The app exited with code $code."
exit $code
