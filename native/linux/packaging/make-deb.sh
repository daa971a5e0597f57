#!/usr/bin/env bash
# Makes the Debian package tidewisp_{version}-{release}_amd64.deb from a build of the default
# preset (built here when needed): the stripped program, its desktop entry, hicolor icons and
# AppStream metadata, with Depends from dpkg-shlibdeps plus what plays the music and draws
# the emoji. Usage: make-deb.sh [BUILD_DIR [OUT_DIR]]; prints the package's path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
out=$(realpath -m "${2:-$build/packages}")

# Run-time needs beyond the libraries: GStreamer's MP3 path (parser and decoder are in -good;
# -bad has the AAC decoder without which WebKit takes no MP3 through a MediaSource, and the
# plugins WebKit looks for at start) and a colour emoji font for the page's emoji.
runtime_depends="gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, fonts-noto-color-emoji"
release=1
maintainer="Brookfold <tidewisp@brookfold.com>"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tidewisp tidewisp_hicolor_icons >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-deb: no project version in $build" >&2; exit 1; }
package_version="$version-$release"

work=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/root"
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null

doc="$stage/usr/share/doc/tidewisp"
mkdir -p "$doc" "$stage/usr/share/man/man1"
cp "$here/copyright" "$doc/copyright"
{
    echo "tidewisp ($package_version) bookworm; urgency=medium"
    echo
    echo "  * Release $version."
    echo
    echo " -- $maintainer  $(date -R -u -d @"${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.Debian.gz"
gzip -9n <"$here/tidewisp.1" >"$stage/usr/share/man/man1/tidewisp.1.gz"

# dpkg-shlibdeps reads the package list from debian/control in the current folder.
mkdir -p "$work/source/debian"
printf 'Source: tidewisp\n\nPackage: tidewisp\nArchitecture: amd64\n' >"$work/source/debian/control"
shlibs=$(cd "$work/source" && dpkg-shlibdeps -O "$stage/usr/bin/tidewisp" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "make-deb: dpkg-shlibdeps found no libraries" >&2; exit 1; }

find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/tidewisp"
mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<EOF
Package: tidewisp
Version: $package_version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $shlibs, $runtime_depends
Section: net
Priority: optional
Homepage: https://brookfold.com/tidewisp/
Description: chat with Wrenna, a persona answered by Google's Gemini
 Tidewisp opens one small window in which Wrenna sits over a looping
 animation with her own music and answers what you type, through Google's
 Gemini service: the model gemini-flash-latest, or the one TIDEWISP_MODEL
 names. The whole front end is built into the program.
 .
 It needs a Gemini API key. On the first start a dialog asks for it and keeps
 it in the desktop's keyring (the Secret Service); GEMINI_API_KEY, when set,
 wins. Without a key every answer is Wrenna's apology. The right-click menu
 holds the key dialog and a switch that mutes the music; the mute switch and
 the zoom (Ctrl+Plus, Ctrl+Minus, Ctrl+0) are remembered. Starting it again
 brings the open window to the front.
EOF

mkdir -p "$out"
deb="$out/tidewisp_${package_version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
