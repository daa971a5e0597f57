#!/usr/bin/env bash
# Stage 80: what users install. The Debian package: built from the default build, its
# contents, AppStream metadata, Description and lintian, then installed with apt (dependencies
# resolved), its manual rendered with man, /usr/bin/tidewisp run on a virtual display to the
# painted home page, and removed. The Windows installer: made with makensis, then installed,
# updated, run and uninstalled silently under Wine.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh
source scripts/lib/xvfb.sh

failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-packages.XXXXXX")
app_pid=""
we_installed=""
cleanup() {
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    stop_xvfb
    [ -n "$we_installed" ] && apt-get -o DPkg::Lock::Timeout=600 purge -y -q tidewisp >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT

# --- The Debian package -------------------------------------------------------------------
start=$SECONDS
deb=$(bash native/linux/packaging/make-deb.sh build build/packages) || { fail "make-deb.sh"; deb=""; }
if [ -n "$deb" ]; then
    echo "deb: $(basename "$deb") is $(stat -c %s "$deb") bytes, made in $((SECONDS - start)) s"
    contents="$scratch/contents"
    dpkg-deb -x "$deb" "$contents"
    sizes=""
    for size in 16 24 32 48 64 72 96 128 256; do
        icon="$contents/usr/share/icons/hicolor/${size}x${size}/apps/com.brookfold.tidewisp.png"
        [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || sizes="$sizes $size"
    done
    [ -z "$sizes" ] && pass "deb: hicolor icons at every size of the ICO" || fail "deb: icons missing:$sizes"
    [ -x "$contents/usr/bin/tidewisp" ] &&
        grep -q '^Exec=tidewisp$' "$contents/usr/share/applications/com.brookfold.tidewisp.desktop" &&
        pass "deb: program and desktop entry" || fail "deb: program or desktop entry missing"

    metainfo="$contents/usr/share/metainfo/com.brookfold.tidewisp.metainfo.xml"
    if appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/appstream.log" 2>&1; then
        pass "deb: AppStream metadata valid (pedantic)"
    else
        fail "deb: AppStream metadata"
        cat "$scratch/appstream.log"
    fi
    version=$(dpkg-deb -f "$deb" Version)
    grep -q "<release version=\"${version%-*}\"" "$metainfo" &&
        pass "deb: metadata names release ${version%-*}" || fail "deb: no release ${version%-*} in the metadata"

    depends=$(dpkg-deb -f "$deb" Depends)
    missing=""
    for need in libwebkit2gtk-4.1-0 libgtk-3-0 libc6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
        fonts-noto-color-emoji; do
        grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || missing="$missing $need"
    done
    [ -z "$missing" ] && pass "deb: Depends ($depends)" || fail "deb: Depends lacks$missing ($depends)"

    # What users read about the app names the model it really asks by default, and how to
    # change it.
    default_model=$(sed -n 's/.*kDefaultModel = "\(.*\)";.*/\1/p' native/src/app/service_settings.h)
    dpkg-deb -f "$deb" Description >"$scratch/description.txt"
    stale=""
    for document in "$scratch/description.txt" "$metainfo"; do
        grep -q -- "$default_model" "$document" && grep -q TIDEWISP_MODEL "$document" &&
            ! grep -q 'gemini-1\.5' "$document" || stale="$stale $(basename "$document")"
    done
    [ -n "$default_model" ] && [ -z "$stale" ] &&
        pass "deb: Description and metadata name the model $default_model and TIDEWISP_MODEL" ||
        fail "deb: out of date about the model ($default_model):$stale"

    if lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb" >"$scratch/lintian.log" 2>&1; then
        pass "deb: lintian shows no errors"
        grep '^W:' "$scratch/lintian.log"
    else
        fail "deb: lintian"
        cat "$scratch/lintian.log"
    fi

    # Installed as a user installs it: apt resolves the dependencies.
    if apt-get -o DPkg::Lock::Timeout=600 install -y -q "$(realpath "$deb")" >"$scratch/apt.log" 2>&1; then
        we_installed=1
        pass "deb: installed with apt"
    else
        fail "deb: apt-get install"
        tail -n 20 "$scratch/apt.log"
    fi
fi

if [ -n "$we_installed" ]; then
    # The manual as `man` renders it: no formatter warnings, and it tells the current story.
    if MANWIDTH=80 man --warnings tidewisp >"$scratch/man.txt" 2>"$scratch/man.err" &&
        [ ! -s "$scratch/man.err" ] && grep -q -- "$default_model" "$scratch/man.txt" &&
        grep -q TIDEWISP_MODEL "$scratch/man.txt" && grep -q 'Gemini API key' "$scratch/man.txt" &&
        ! grep -q 'gemini-1\.5' "$scratch/man.txt"; then
        pass "deb: man tidewisp renders ($(wc -l <"$scratch/man.txt") lines)"
    else
        fail "deb: man tidewisp"
        cat "$scratch/man.err"
    fi

    export GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,jackaudiosink:NONE,oss4sink:NONE,openalsink:NONE,osssink:NONE
    export NO_AT_BRIDGE=1 XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
    if start_xvfb; then
        /usr/bin/tidewisp >"$scratch/app.out" 2>"$scratch/app.err" &
        app_pid=$!
        window=$(find_app_window "$app_pid" 60)
        if [ -n "$window" ] && wait_for_painted_window "$window" "$app_pid" 60 "$scratch/home.png"; then
            pass "deb: /usr/bin/tidewisp shows the home page"
            closed=yes
            close_app_window "$window" "$app_pid" || closed=""
            wait "$app_pid"
            code=$?
            [ -n "$closed" ] && [ $code -eq 0 ] && pass "deb: closing the window exits 0" ||
                fail "deb: exit code $code after closing the window${closed:- (it ignored the close)}"
        else
            fail "deb: /usr/bin/tidewisp showed no home page within 60 s"
            cat "$scratch/app.err"
            kill -TERM "$app_pid" 2>/dev/null
            wait "$app_pid" 2>/dev/null
        fi
        app_pid=""
        stop_xvfb
    else
        fail "deb: no virtual display"
    fi

    if apt-get -o DPkg::Lock::Timeout=600 purge -y -q tidewisp >"$scratch/apt.log" 2>&1 &&
        [ ! -e /usr/bin/tidewisp ] && [ ! -e /usr/share/metainfo/com.brookfold.tidewisp.metainfo.xml ]; then
        we_installed=""
        pass "deb: removed"
    else
        fail "deb: removal"
        tail -n 20 "$scratch/apt.log"
    fi
fi

# --- The Windows installer ----------------------------------------------------------------
windows_ready=1
ensure_apt scripts/apt/windows.txt || windows_ready=""
for tool in makensis x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64; do
    command -v "$tool" >/dev/null || windows_ready=""
done
if [ -z "$windows_ready" ]; then
    echo "installer: not made, the Windows tools of scripts/apt/windows.txt are missing"
else
    start=$SECONDS
    configure_args=()
    generator="$PWD/build/native/tools/bundle/tidewisp-bundle-gen"
    [ -x "$generator" ] && configure_args+=("-DTIDEWISP_BUNDLE_GENERATOR=$generator")
    icon_generator="$PWD/build/native/tools/icon/tidewisp-icon-gen"
    [ -x "$icon_generator" ] && configure_args+=("-DTIDEWISP_ICON_GENERATOR=$icon_generator")
    if [ -f build-windows/CMakeCache.txt ] || cmake --preset windows "${configure_args[@]}" >/dev/null; then
        cmake --build build-windows --parallel 2 --target installer tidewisp_webview2_standin_runtime >"$scratch/windows.log" 2>&1 ||
            { fail "installer build"; tail -n 30 "$scratch/windows.log"; }
    else
        fail "windows configure"
    fi
    setup=build-windows/native/windows/tidewisp-setup.exe
    exe=build-windows/native/windows/tidewisp.exe
    if [ -f "$setup" ]; then
        echo "installer: tidewisp-setup.exe is $(stat -c %s "$setup") bytes (tidewisp.exe $(stat -c %s "$exe")), made in $((SECONDS - start)) s"
        version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
        start=$SECONDS
        /usr/bin/python3 native/windows/tests/wine_installer.py "$setup" "$exe" \
            build-windows/native/windows/standin-runtime/EmbeddedBrowserWebView.dll \
            build-windows/wine-installer "$version" || fail "installer under Wine"
        echo "installer: Wine runs took $((SECONDS - start)) s"
    fi
fi

echo "packages: $failures failure(s)"
[ $failures -eq 0 ] || exit 1
[ -n "$windows_ready" ] ||
    skip_stage "the Windows installer needs the tools of scripts/apt/windows.txt (the Debian package passed)"
