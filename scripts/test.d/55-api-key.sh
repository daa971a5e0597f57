#!/usr/bin/env bash
# The API key on Linux: the real app on a private virtual display, a real Secret Service
# (gnome-keyring) on a private session bus with a throw-away home, and the mock model service.
# The key dialog is driven over AT-SPI. See native/linux/tests/api_key_check.py for the cases.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/xvfb.sh

app=build/native/linux/tidewisp
[ -x "$app" ] || { echo "FAILED: $app was not built"; exit 1; }
for tool in dbus-run-session gnome-keyring-daemon secret-tool node xdotool; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/apt/test.txt)"; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-keys.XXXXXX")
cleanup() {
    stop_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT

start_xvfb || exit 1
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# No audio server here: keep GStreamer from probing for one.
export GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE
# The keyring lives in the throw-away home, never in the user's own.
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share" \
    timeout --kill-after=10 900 dbus-run-session -- /usr/bin/python3 native/linux/tests/api_key_check.py "$app" \
    2> >(grep -v -e '^dbus-daemon\[' -e 'SpiRegistry daemon' >&2)
