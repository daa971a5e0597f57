# run_private_session_check NAME CHECK TOOL...: runs a display-bound check of the Linux app
# (a Python script given the app's path) on a private virtual display and a private session bus,
# in a throw-away home, so that no keyring, Orca or GTK setting of the user's is read or touched.
# TOOLs are the commands the check needs besides dbus-run-session.
source scripts/lib/xvfb.sh

run_private_session_check() {
    local name=$1 check=$2 app=build/native/linux/tidewisp tool scratch status
    shift 2
    [ -x "$app" ] || { echo "FAILED: $app was not built"; return 1; }
    for tool in dbus-run-session "$@"; do
        command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/apt/test.txt)"; return 1; }
    done
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-$name.XXXXXX") || return 1
    if ! start_xvfb; then
        rm -rf "$scratch"
        return 1
    fi
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    # No audio server here: GStreamer is kept from probing for one.
    GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE \
        HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
        XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" \
        timeout --kill-after=10 900 dbus-run-session -- /usr/bin/python3 "$check" "$app" \
        2> >(grep -v -e '^dbus-daemon\[' -e 'SpiRegistry daemon' >&2)
    status=$?
    stop_xvfb
    rm -rf "$scratch"
    return $status
}
