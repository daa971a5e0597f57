#!/usr/bin/env bash
# Builds the core's libFuzzer targets with clang-14 (ASan + UBSan, every report fatal) and runs
# each for a bounded time. Needs the main build first: it reuses the fixture bundle that the
# generator packed there. Usage: run.sh [seconds per target, default 14]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-14}
root=$PWD
work=build/fuzz
fixture=build/native/tests/tidewisp_fixture_bundle
cxx=${CLANGXX:-clang++-14}
cc=${CLANG:-clang-14}

if [ ! -f "$fixture/bundle.cpp" ]; then
    echo "fuzz: $fixture is missing; build the default preset first" >&2
    exit 1
fi
mkdir -p "$work/obj"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer -I"$root/native/src")
objects=()
for source in native/src/asset_key.cpp native/src/asset_bundle.cpp native/src/asset_protocol.cpp \
              native/src/bundle_format.cpp native/src/content_type.cpp native/src/reason_phrase.cpp \
              native/src/response_headers.cpp native/src/siphash.cpp native/src/utf8.cpp \
              native/src/webview_url.cpp "$fixture/bundle.cpp"; do
    object="$work/obj/$(basename "$source" .cpp).o"
    "$cxx" "${flags[@]}" -c "$source" -o "$object"
    objects+=("$object")
done
(cd "$fixture" && "$cc" -c bundle.S -o "$root/$work/obj/bundle_streams.o")
objects+=("$work/obj/bundle_streams.o")

status=0
for target in fuzz_asset_key fuzz_serve_asset fuzz_content_type fuzz_decode; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "native/tests/fuzz/$target.cpp" "${objects[@]}" \
        -lbrotlidec -o "$work/$target"
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-fuzz-$target-XXXXXX")
    # Seeds: the paths the protocol's request table is about.
    i=0
    for seed in "/" "/about" "/about/" "/about.txt?v=1" "//about" "/%61bout" "/about%2F" \
                "/a%20b.txt" "/icon.png" "/missing.svg" "\\css\\site.css" "a//b/./c/" "../x"; do
        printf '\x01%s' "$seed" > "$corpus/seed$i"
        i=$((i + 1))
    done
    if [ "$target" = fuzz_decode ]; then
        rm -f "$corpus"/seed*
        /usr/bin/python3 native/tests/fuzz/decode_seeds.py "$corpus" # Debian's, with python3-brotli
    fi
    echo "fuzz: $target for ${seconds}s"
    if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" 2>"$work/$target.log"; then
        echo "fuzz: $target FAILED; the end of its log:" >&2
        tail -n 60 "$work/$target.log" >&2
        status=1
    else
        grep -E "^stat::number_of_executed_units|^Done" "$work/$target.log" || true
    fi
    rm -rf "$corpus"
done
exit $status
