# A private virtual X display for scripts that show the app: start_xvfb picks a free display
# number itself (no races with other displays on the machine), stop_xvfb ends it.

XVFB_PID=""
XVFB_DIR=""

# start_xvfb: starts Xvfb and exports DISPLAY; fails if it does not come up in 20 s.
start_xvfb() {
    XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-xvfb.XXXXXX") || return 1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 &
    XVFB_PID=$!
    local waited=0
    until [ -s "$XVFB_DIR/display" ]; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ $waited -ge 200 ]; then
            echo "Xvfb did not start:" >&2
            cat "$XVFB_DIR/log" >&2
            stop_xvfb
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n1 "$XVFB_DIR/display")"
}

stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
    [ -n "$XVFB_DIR" ] && rm -rf "$XVFB_DIR"
    XVFB_DIR=""
}

# find_app_window PID TIMEOUT_SECONDS: prints the id of the visible window titled "Tidewisp"
# that PID owns, once it exists.
find_app_window() {
    local pid=$1 deadline=$((SECONDS + $2)) window
    while [ $SECONDS -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Tidewisp$' 2>/dev/null | head -n1)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# wait_for_painted_window WINDOW PID TIMEOUT_SECONDS FILE: screenshots the window into FILE
# until it shows more than a blank surface (the page has loaded and painted).
wait_for_painted_window() {
    local window=$1 pid=$2 deadline=$((SECONDS + $3)) file=$4 colours
    while [ $SECONDS -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        if import -window "$window" "$file" 2>/dev/null; then
            colours=$(identify -format '%k' "$file" 2>/dev/null || echo 0)
            [ "${colours:-0}" -gt 16 ] && return 0
        fi
        sleep 0.2
    done
    return 1
}

# wait_for_painted_app PID TIMEOUT_SECONDS: waits until every visible window of PID (the main
# window and any dialog it opened, such as the first start's key dialog) shows more than a
# blank surface.
wait_for_painted_app() {
    local pid=$1 deadline=$((SECONDS + $2)) window colours blank
    while [ $SECONDS -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        blank=""
        for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            colours=$(import -window "$window" -format '%k' info: 2>/dev/null || echo 0)
            [ "${colours:-0}" -gt 16 ] || blank=yes
        done
        [ -z "$blank" ] && return 0
        sleep 0.2
    done
    return 1
}

# screenshot_as_shown WINDOW FILE: the screen where WINDOW is, with whatever lies on top of it (a
# dialog): a window's own image leaves the parts under other windows undefined (black).
screenshot_as_shown() {
    local geometry
    geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$NF} /Absolute upper-left Y:/ {y=$NF}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    import -window root -crop "$geometry" +repage "$2" 2>/dev/null
}

# close_app_window WINDOW PID: closes the window as a window manager's close button does and
# waits up to 30 s for the program to end. Fails if it is still running then, and kills it, so
# that a program ignoring the close request never ends with 0.
close_app_window() {
    local window=$1 pid=$2 deadline=$((SECONDS + 30))
    python3 "$(dirname "${BASH_SOURCE[0]}")/x11-close-window.py" "$window" || true
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the app did not close its window within 30 s; killing it" >&2
        kill -KILL "$pid" 2>/dev/null
        return 1
    fi
}
