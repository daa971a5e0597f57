#!/usr/bin/env bash
# Stage 70: the Windows target. Cross-builds the windows preset (reusing the Linux build's
# bundle and icon generators when there are some), inspects the exe's header and resources, then runs it
# under Wine with the null graphics driver: without a WebView2 runtime, and with the stand-in
# runtime registered as installed, which the exe's built-in loader finds and which drives the
# shell's real code through start-up, requests, navigation, a resize and the end of the message
# loop; then the built-in loader's search among several registered stand-in runtimes.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh

ensure_apt scripts/apt/windows.txt || skip_stage "the Windows cross toolchain could not be installed"
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres /usr/lib/wine/wine64; do
    command -v "$tool" >/dev/null || skip_stage "$tool is missing after installing scripts/apt/windows.txt"
done

configure_args=()
generator="$PWD/build/native/tools/bundle/tidewisp-bundle-gen"
if [ -x "$generator" ]; then
    configure_args+=("-DTIDEWISP_BUNDLE_GENERATOR=$generator")
fi
icon_generator="$PWD/build/native/tools/icon/tidewisp-icon-gen"
if [ -x "$icon_generator" ]; then
    configure_args+=("-DTIDEWISP_ICON_GENERATOR=$icon_generator")
fi

start=$SECONDS
cmake --preset windows "${configure_args[@]}" >/dev/null || { echo "windows: configure failed"; exit 1; }
cmake --build build-windows --parallel 2 || { echo "windows: build failed"; exit 1; }
echo "windows: configured and built in $((SECONDS - start)) s"

exe=build-windows/native/windows/tidewisp.exe
standin=build-windows/native/windows/standin-runtime/EmbeddedBrowserWebView.dll
ico=native/icons/Wispkin-icon.ico
echo "windows: tidewisp.exe is $(stat -c %s "$exe") bytes"

status=0
/usr/bin/python3 native/windows/tests/inspect_exe.py "$exe" "$ico" || status=1
start=$SECONDS
/usr/bin/python3 native/windows/tests/wine_smoke.py "$exe" "$standin" out "$ico" build-windows/wine-test \
    build-windows/native/windows/standin/planted.dll || status=1
echo "windows: Wine runs took $((SECONDS - start)) s"
# The key's Credential Manager store and its WinHTTP check, then its flow in the app.
/usr/bin/python3 native/windows/tests/wine_api_key.py build-windows/native/windows/tidewisp-api-key-parts.exe \
    "$exe" "$standin" build-windows/wine-api-key || status=1

# The built-in loader's search among stand-in runtimes.
start=$SECONDS
/usr/bin/python3 native/windows/tests/wine_runtime.py "$exe" "$standin" build-windows/wine-runtime || status=1
echo "windows: built-in loader runs took $((SECONDS - start)) s"
exit $status
