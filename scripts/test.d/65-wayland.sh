#!/usr/bin/env bash
# The Linux app on Wayland: the real app under weston's headless backend (CPU renderer), started
# with GDK_BACKEND=wayland and no X display. The home page paints (a screenshot through weston's
# screenshooter, which --debug offers, shows the page and not a blank window), the protocol
# names the desktop entry's app id, and SIGTERM ends the app with 0.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh

app=build/native/linux/tidewisp
shots=build/screenshots
[ -x "$app" ] || { echo "FAILED: $app was not built"; exit 1; }
for tool in weston weston-screenshooter; do
    command -v "$tool" >/dev/null || skip_stage "$tool is not installed (scripts/apt/test.txt)"
done
mkdir -p "$shots"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-wayland.XXXXXX")
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=tidewisp-test
export GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE,alsasink:NONE
export NO_AT_BRIDGE=1
unset DISPLAY

weston_pid="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill -TERM "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 \
    --socket="$WAYLAND_DISPLAY" --idle-time=0 --debug >"$scratch/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "FAILED: weston did not start"; cat "$scratch/weston.log"; exit 1; }

GDK_BACKEND=wayland WAYLAND_DEBUG=client GEMINI_API_KEY=wayland-test-key "$app" \
    >"$scratch/app.out" 2>"$scratch/app.err" &
app_pid=$!

# The page's Go! button (bg-green-500) shows only once the page has painted: before that the
# window is the page's background colour alone.
painted=""
deadline=$((SECONDS + 60))
while [ $SECONDS -lt $deadline ] && kill -0 "$app_pid" 2>/dev/null; do
    rm -f "$scratch"/wayland-screenshot*.png
    (cd "$scratch" && weston-screenshooter >/dev/null 2>&1)
    shot=$(ls "$scratch"/wayland-screenshot*.png 2>/dev/null | head -n1)
    if [ -n "$shot" ] && [ "$(count_colour "$shot" 34,197,94)" -gt 500 ] &&
        [ "$(count_colour "$shot" 31,41,55)" -gt 100000 ]; then
        cp "$shot" "$shots/wayland-window.png"
        painted=yes
        break
    fi
    sleep 0.5
done
if [ -n "$painted" ]; then
    pass "the home page painted under weston ($shots/wayland-window.png)"
else
    fail "no painted home page in weston's screenshots within 60 s"
fi

if grep -q 'xdg_toplevel@[0-9]*\.set_app_id("com\.brookfold\.tidewisp")' "$scratch/app.err"; then
    pass "app id com.brookfold.tidewisp"
else
    fail "the app set no app id com.brookfold.tidewisp: $(grep -o 'set_app_id([^)]*)' "$scratch/app.err" | head -n1)"
fi

kill -TERM "$app_pid"
wait "$app_pid"
code=$?
app_pid=""
[ $code -eq 0 ] && pass "SIGTERM ends the app with 0" || fail "exit code $code after SIGTERM"

echo "wayland: $failures failure(s)"
[ $failures -eq 0 ]
