#!/usr/bin/env bash
# Installs what the tests need, builds everything, then runs every test stage in order.
# A stage is one script in scripts/test.d/; a failing or skipped stage does not stop the others.
# With --require-all (what CI runs) a skipped stage fails the run like a failed one.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

require_all=""
for argument in "$@"; do
    case $argument in
    --require-all) require_all=yes ;;
    *)
        echo "usage: bash scripts/test.sh [--require-all]" >&2
        exit 2
        ;;
    esac
done

ensure_apt scripts/apt/*.txt || exit 1
ensure_npm || exit 1
configure_and_build || exit 1

# A stage exits 0 (passed), 77 with a reason (skipped: it could not run here; see skip_stage in
# scripts/lib/common.sh) or anything else (failed; so is a 77 that gives no reason).
passed=0
skipped=()
failed=()
reason_file=$(mktemp "${TMPDIR:-/tmp}/tidewisp-skip.XXXXXX")
trap 'rm -f "$reason_file"' EXIT
for stage in scripts/test.d/*.sh; do
    name=$(basename "$stage" .sh)
    echo "=== stage $name"
    start=$SECONDS
    : >"$reason_file"
    TIDEWISP_STAGE_SKIP_REASON=$reason_file bash "$stage"
    status=$?
    if [ $status -eq 0 ]; then
        passed=$((passed + 1))
        echo "=== stage $name passed in $((SECONDS - start)) s"
    elif [ $status -eq "$STAGE_SKIPPED" ] && [ -s "$reason_file" ]; then
        skipped+=("$name")
        echo "=== stage $name skipped ($(head -n1 "$reason_file"))"
    else
        failed+=("$name")
        echo "=== stage $name FAILED in $((SECONDS - start)) s"
    fi
done

[ ${#skipped[@]} -gt 0 ] && echo "skipped stages: ${skipped[*]}"
[ ${#failed[@]} -gt 0 ] && echo "failed stages: ${failed[*]}"
echo "stages: $passed passed, ${#skipped[@]} skipped, ${#failed[@]} failed"
if [ -n "$require_all" ] && [ ${#skipped[@]} -gt 0 ]; then
    echo "--require-all: every stage must run, and ${#skipped[@]} skipped"
    exit 1
fi
[ ${#failed[@]} -eq 0 ]
