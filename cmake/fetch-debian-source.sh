#!/usr/bin/env bash
# Unpacks the source of one Debian package into a folder, using a private apt configuration
# with a deb-src line for the archive this machine already installs from; the system's own apt
# set-up is left untouched. Usage: fetch-debian-source.sh PACKAGE DEST
set -euo pipefail
package=$1
dest=$2

work="$dest.apt"
rm -rf "$work" "$dest"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/unpack"

# The main archive of this release, as apt itself reports it (whatever mirror is configured).
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
archive=$(apt-cache policy | awk -v suite="$codename/main" '$3 == suite { print $2; exit }')
if [ -z "$archive" ]; then
    echo "fetch-debian-source: no configured Debian archive for $codename/main" >&2
    exit 1
fi
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
options=""
[ -f "$keyring" ] && options="[signed-by=$keyring] "
echo "deb-src $options$archive $codename main" >"$work/sources.list"

apt_private=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache"
    -o "APT::Sandbox::User=root"
    -q
)
apt-get "${apt_private[@]}" update >"$work/update.log" 2>&1 || {
    cat "$work/update.log" >&2
    exit 1
}
(cd "$work/unpack" && apt-get "${apt_private[@]}" source --only-source "$package") >"$work/source.log" 2>&1 || {
    cat "$work/source.log" >&2
    exit 1
}

tree=$(find "$work/unpack" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$tree" ] || { echo "fetch-debian-source: nothing unpacked for $package" >&2; exit 1; }
mv "$tree" "$dest"
rm -rf "$work"
