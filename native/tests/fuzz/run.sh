#!/usr/bin/env bash
# Builds the core's libFuzzer targets with the fuzz preset (clang-14, ASan + UBSan, every report
# fatal; the targets are in native/tests/fuzz/CMakeLists.txt) and runs each for a bounded time.
# Usage: run.sh [seconds per target, default 14]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-14}
build=build-fuzz
work=$build/native/tests/fuzz

# Configured every time (seconds), so a change to the preset's flags reaches the tree.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"

status=0
for source in native/tests/fuzz/fuzz_*.cpp; do
    target=$(basename "$source" .cpp)
    corpus=$(mktemp -d "${TMPDIR:-/tmp}/tidewisp-fuzz-$target-XXXXXX")
    # Seeds: the paths the protocol's request table is about.
    i=0
    for seed in "/" "/about" "/about/" "/about.txt?v=1" "//about" "/%61bout" "/about%2F" \
                "/a%20b.txt" "/icon.png" "/missing.svg" "\\css\\site.css" "a//b/./c/" "../x"; do
        printf '\x01%s' "$seed" > "$corpus/seed$i"
        i=$((i + 1))
    done
    case $target in
    fuzz_decode)
        rm -f "$corpus"/seed*
        /usr/bin/python3 native/tests/fuzz/decode_seeds.py "$corpus" ;; # Debian's, with python3-brotli
    fuzz_api_key_check | fuzz_service_settings | fuzz_webview2_runtime_choice | fuzz_ico)
        rm -f "$corpus"/seed*
        /usr/bin/python3 native/tests/fuzz/field_seeds.py "$target" "$corpus" ;;
    esac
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
