# Shared helpers for the set-up scripts: install what is missing, and nothing more.

# ensure_apt LIST...: installs every package named in the lists that is not installed yet.
ensure_apt() {
    local missing=() pkg
    for pkg in $(grep -hv '^\s*#' "$@" | tr -s ' \n' '\n' | sort -u); do
        if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -q || return 1
    apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" || return 1
}

# ensure_node: Node.js with npm (any machine that already has a node on PATH keeps it).
ensure_node() {
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        ensure_apt <(echo nodejs npm) || return 1
    fi
}

# ensure_npm: the locked npm packages, reinstalled only when the lock file changed.
ensure_npm() {
    ensure_node || return 1
    if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
        npm ci --no-audit --no-fund || return 1
    fi
}

# configure_and_build: the default preset, configured once and built incrementally.
configure_and_build() {
    if [ ! -f build/CMakeCache.txt ]; then
        cmake --preset default || return 1
    fi
    cmake --build --preset default || return 1
}

# skip_stage REASON: ends a test stage as skipped rather than passed (exit code 77, as with
# Automake and CTest), telling scripts/test.sh why.
STAGE_SKIPPED=77
skip_stage() {
    echo "skipped: $1"
    if [ -n "${TIDEWISP_STAGE_SKIP_REASON:-}" ]; then
        printf '%s\n' "$1" >"$TIDEWISP_STAGE_SKIP_REASON"
    fi
    exit $STAGE_SKIPPED
}

# count_colour FILE R,G,B: how many pixels of the image have exactly that colour.
count_colour() {
    convert "$1" -alpha off -depth 8 -format %c histogram:info:- 2>/dev/null |
        awk -v colour="($2)" '$2 == colour {count += $1} END {print count + 0}'
}
