#!/usr/bin/env bash
# The Linux app for real on a private virtual display: window title, client size and minimum
# size, the home page painted, closing the window exits 0, arguments change nothing, WebKit's
# sandbox in use, the key never printed; without a display one fatal line and exit 101; then the
# web view's policy checks, the automation switch and the run command's screenshot. Links planted
# where the page process can write are never followed.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh
source scripts/lib/xvfb.sh

app=build/native/linux/tidewisp
check_program=build/native/linux/tests/tidewisp-web-view-check
shots=build/screenshots
mkdir -p "$shots"

# No audio server here: keep GStreamer from probing for one.
export GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE
export NO_AT_BRIDGE=1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-smoke.XXXXXX")
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
key_sentinel="smoke-key-$RANDOM$RANDOM-never-shown"

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    stop_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT

for tool in "$app" "$check_program"; do
    [ -x "$tool" ] || { echo "FAILED: $tool was not built"; exit 1; }
done

# 1. Without a display: exactly one line on stderr and exit code 101, arguments or not.
for args in "" "--display=:0 --help"; do
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY "$app" $args >"$scratch/out" 2>"$scratch/err"
    code=$?
    lines=$(wc -l <"$scratch/err")
    if [ $code -eq 101 ] && [ "$lines" -eq 1 ] && [ ! -s "$scratch/out" ] &&
        grep -q '^error while running the tidewisp application: cannot open display' "$scratch/err"; then
        pass "no display${args:+ (arguments: $args)}: 101 and one line: $(cat "$scratch/err")"
    else
        fail "no display${args:+ (arguments: $args)}: code $code, $lines stderr lines:"
        cat "$scratch/err"
    fi
done

start_xvfb || exit 1
echo "virtual display $DISPLAY"

# 2. A normal run, with and without arguments (which must change nothing).
# smoke_run LABEL EXPECTED_GEOMETRY MINIMUM_SIZE [ENV=VALUE...] -- [ARGUMENTS...]
smoke_run() {
    local label=$1 expected=$2 minimum=$3 environment=()
    shift 3
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        environment+=("$1")
        shift
    done
    shift
    env "${environment[@]}" GEMINI_API_KEY="$key_sentinel" "$app" "$@" \
        >"$scratch/$label.out" 2>"$scratch/$label.err" &
    app_pid=$!
    local window
    window=$(find_app_window "$app_pid" 60)
    if [ -z "$window" ]; then
        fail "$label: no window titled Tidewisp within 60 s"
        kill -TERM "$app_pid" 2>/dev/null
        wait "$app_pid" 2>/dev/null
        app_pid=""
        cat "$scratch/$label.err"
        return
    fi
    pass "$label: window titled Tidewisp"

    local geometry
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$geometry" = "$expected" ] && pass "$label: client area $expected" ||
        fail "$label: client area $geometry, expected $expected"
    # The size hint window managers keep to, and GTK's own answer to a smaller size.
    local hinted
    hinted=$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
    xdotool windowsize "$window" 100 100
    sleep 1
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    if [ "$hinted" = "$minimum" ] && [ "$geometry" = "$minimum" ]; then
        pass "$label: minimum size $minimum"
    else
        fail "$label: minimum size hint '$hinted', shrunk to $geometry, expected $minimum"
    fi
    xdotool windowsize "$window" "${expected%x*}" "${expected#*x}"
    sleep 1

    # Every size of the ICO, so task bars and window switchers draw it sharp.
    local sizes
    sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | grep -o '^Icon ([0-9]*' | tr -dc '0-9\n' | sort -n | tr '\n' ' ')
    if [ "$sizes" = "16 24 32 48 64 72 96 128 " ]; then
        pass "$label: window icons $sizes"
    else
        fail "$label: window icons '$sizes', expected every size of the ICO"
    fi

    if wait_for_painted_window "$window" "$app_pid" 60 "$shots/smoke-$label.png"; then
        pass "$label: home page painted ($(identify -format '%k colours' "$shots/smoke-$label.png"))"
    else
        fail "$label: window still blank after 60 s"
    fi

    # WebKit's web process runs inside bubblewrap, started by the app.
    if pgrep -P "$app_pid" -x bwrap >/dev/null; then
        pass "$label: web process sandboxed (bwrap)"
    else
        fail "$label: no sandboxed web process under the app"
    fi
    check_page_mounts "$label" "$app_pid" "${environment[@]}"

    local closed=yes
    close_app_window "$window" "$app_pid" || closed=""
    wait "$app_pid"
    local code=$?
    app_pid=""
    if [ -n "$closed" ] && [ $code -eq 0 ]; then
        pass "$label: closing the window exits with 0"
    else
        fail "$label: exit code $code after closing the window${closed:- (it ignored the close)}"
    fi

    if grep -qF "$key_sentinel" "$scratch/$label.out" "$scratch/$label.err"; then
        fail "$label: the key appeared in the app's output"
    else
        pass "$label: the key is not in the app's output"
    fi
}

# check_page_mounts LABEL APP_PID [ENV=VALUE...]: the folders the app's web process can write,
# read from its mountinfo, hold neither the user's cache folder nor the app's network data:
# under the XDG folders only the app's sandbox cache and media keys.
check_page_mounts() {
    local label=$1 app_pid=$2 cache=$XDG_CACHE_HOME data=$XDG_DATA_HOME setting
    shift 2
    for setting in "$@"; do
        case $setting in
        XDG_CACHE_HOME=*) cache=${setting#*=} ;;
        XDG_DATA_HOME=*) data=${setting#*=} ;;
        esac
    done
    local page="" pid
    for pid in $(pgrep -x WebKitWebProces); do
        # The page process runs in bubblewrap's namespaces, under the app.
        local ancestor=$pid
        while [ "$ancestor" -gt 1 ] && [ "$ancestor" != "$app_pid" ]; do
            ancestor=$(awk '/^PPid:/ {print $2}' "/proc/$ancestor/status" 2>/dev/null || echo 1)
        done
        [ "$ancestor" = "$app_pid" ] && page=$pid
    done
    if [ -z "$page" ]; then
        fail "$label: no web process of the app to read the mounts of"
        return
    fi
    local own_cache="$cache/com.brookfold.tidewisp" writable reached="" mount
    # Mount points of the writable mounts; the kernel writes a space in a path as \040.
    writable=$(awk '$6 ~ /(^|,)rw(,|$)/ {print $5}' "/proc/$page/mountinfo" | sed 's/\\040/ /g')
    while IFS= read -r mount; do
        case "$mount/" in
        # The sandbox's own empty root and /tmp, and what WebKit offers it: the sandbox cache
        # and the media keys folder, which the app empties at each start.
        // | /tmp/ | "$own_cache/sandbox/"* | "$data/com.brookfold.tidewisp/mediakeys/"*) continue ;;
        "$cache"/* | "$data"/*) reached="$reached $mount" ;;
        *) case "$own_cache/" in "$mount"/*) reached="$reached $mount" ;; esac ;;
        esac
    done <<<"$writable"
    if [ -z "$reached" ]; then
        pass "$label: the page process writes no cache folder but the app's sandbox cache"
    else
        fail "$label: the page process can write$reached"
        echo "$writable"
    fi
}

smoke_run plain 800x600 420x500 --
smoke_run with-arguments 800x600 420x500 -- --help --version --display=:999 --gtk-debug=all about:blank
# 800 x 600 logical pixels are 1600 x 1200 physical ones at twice the scale.
smoke_run scaled 1600x1200 840x1000 GDK_SCALE=2 --
if [ -d "$XDG_CACHE_HOME/com.brookfold.tidewisp" ] || [ -d "$XDG_DATA_HOME/com.brookfold.tidewisp" ]; then
    pass "profile kept under the XDG folders, named com.brookfold.tidewisp"
else
    fail "no profile folder named com.brookfold.tidewisp under the XDG folders"
fi

# 2b. Links planted where a page process could write (an earlier version's sandbox offered it
# the whole XDG cache folder; WebKit still offers it the media keys folder), pointing at a file
# and a folder of the user's: the app removes or replaces them instead of following them, and
# none of its processes creates anything at their targets; it starts normally, also the time
# after. Round one plants inside the app's folders, round two in place of its cache folder.
planted="$scratch/planted"
user_file="$planted/home/letter.txt" user_folder="$planted/home/photos"
mkdir -p "$user_folder" "$planted/cache" "$planted/data"
echo "dear user" >"$user_file"
for photo in a b c; do echo "photo $photo" >"$user_folder/$photo.jpg"; done
user_state() { find "$planted/home" -printf '%p %y %s %T@ %l\n' | sort; cat "$user_file" "$user_folder"/*; }
before=$(user_state)
own_cache="$planted/cache/com.brookfold.tidewisp" own_data="$planted/data/com.brookfold.tidewisp"
plant_round() {
    case $1 in
    inside)
        mkdir -p "$own_cache/gstreamer"
        ln -sfn "$user_file" "$own_cache/.tidewisp-write-check"
        ln -sfn "$user_folder" "$own_cache/gstreamer/plugins"
        ln -sfn "$user_file" "$own_cache/gstreamer/registry.bin"
        # The network process's names, and the media keys' salt, which the app writes itself.
        ln -sfn "$user_file" "$own_cache/hsts-storage.sqlite"
        ln -sfn "$user_folder" "$own_cache/WebKitCache"
        ln -sfn "$user_folder" "$own_cache/CacheStorage"
        mkdir -p "$own_data/mediakeys/v1"
        ln -sfn "$user_file" "$own_data/mediakeys/v1/salt"
        # Not writable by the page process, but replaced all the same.
        mkdir -p "$own_data"
        ln -sfn "$user_folder" "$own_data/gstreamer-plugins" ;;
    instead)
        rm -rf "$own_cache"
        ln -s "$user_folder" "$own_cache" ;;
    esac
}
for round in inside instead; do
    plant_round "$round"
    for start in 1 2; do
        smoke_run "planted-$round-$start" 800x600 420x500 XDG_CACHE_HOME="$planted/cache" \
            XDG_DATA_HOME="$planted/data" --
    done
    if [ "$(user_state)" = "$before" ] && [ ! -L "$own_cache" ] && [ ! -L "$own_data/gstreamer-plugins" ]; then
        pass "planted links ($round): the user's file and folder unchanged, the app's folder its own"
    else
        fail "planted links ($round): the user's file or folder changed, or the link is still followed"
        diff <(echo "$before") <(user_state)
    fi
done

# 3. Settings script scope, navigation and new-window policy in a real web view.
if "$check_program"; then
    pass "web view policies"
else
    fail "web view policies"
fi

# 4. The install rules: binary, desktop entry and icons in the hicolor theme.
prefix="$scratch/prefix"
if cmake --install build --prefix "$prefix" >"$scratch/install.log" 2>&1 &&
    [ -x "$prefix/bin/tidewisp" ] &&
    grep -q '^Exec=tidewisp$' "$prefix/share/applications/com.brookfold.tidewisp.desktop" &&
    grep -q '^Icon=com.brookfold.tidewisp$' "$prefix/share/applications/com.brookfold.tidewisp.desktop"; then
    missing=""
    for size in 32x32 128x128 256x256; do
        icon="$prefix/share/icons/hicolor/$size/apps/com.brookfold.tidewisp.png"
        [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "$size" ] || missing="$missing $size"
    done
    [ -z "$missing" ] && pass "install: binary, desktop entry, icons" ||
        fail "install: icons missing or of the wrong size:$missing"
else
    fail "install"
    cat "$scratch/install.log"
fi

# 5. The automation switch, through WebKitWebDriver.
if node native/linux/tests/automation_check.mjs "$app"; then
    pass "automation switch"
else
    fail "automation switch"
fi

# 6. The run command's screenshot on a first start shows the key dialog painted over the page.
first_start="$scratch/first-start"
if env -u GEMINI_API_KEY -u DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME="$first_start/data" \
    XDG_CACHE_HOME="$first_start/cache" TIDEWISP_APP="$app" bash scripts/headless-run.sh \
    >"$scratch/headless-run.log" 2>&1; then
    shot=build/screenshots/tidewisp-window.png
    # The dialog's light grey (GTK's window background) and hardly any unpainted black.
    dialog=$(count_colour "$shot" 246,245,244)
    black=$(count_colour "$shot" 0,0,0)
    if [ "$dialog" -gt 20000 ] && [ "$black" -lt 500 ]; then
        pass "run command: the screenshot shows the first start's key dialog painted"
    else
        fail "run command: screenshot with $dialog dialog pixels and $black black ones"
    fi
else
    fail "run command"
    cat "$scratch/headless-run.log"
fi

echo "linux smoke: $failures failure(s)"
[ $failures -eq 0 ]
