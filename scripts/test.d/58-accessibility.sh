#!/usr/bin/env bash
# Accessibility on Linux, as a screen-reader user and a keyboard user meet it: the real app on a
# private virtual display, AT-SPI and the Orca screen reader itself on a private session bus (its
# speech read from its debug log), the mock model service, and the desktop's wishes for less
# motion and more contrast through GTK's own settings. Driven by keys alone (xdotool). See
# native/linux/tests/accessibility_check.py for the cases.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/xvfb.sh

app=build/native/linux/tidewisp
[ -x "$app" ] || { echo "FAILED: $app was not built"; exit 1; }
for tool in dbus-run-session xdotool import node orca; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/apt/test.txt)"; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-a11y.XXXXXX")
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
# Orca's settings, the accessibility bus and GTK's settings live in the throw-away home.
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" \
    timeout --kill-after=10 900 dbus-run-session -- /usr/bin/python3 native/linux/tests/accessibility_check.py "$app" \
    2> >(grep -v -e '^dbus-daemon\[' -e 'SpiRegistry daemon' >&2)
