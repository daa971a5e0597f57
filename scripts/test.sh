#!/usr/bin/env bash
# Installs what the tests need, builds everything, then runs every test stage in order.
# A stage is one script in scripts/test.d/; a failing stage does not stop the others.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/common.sh

ensure_apt scripts/apt/*.txt || exit 1
ensure_npm || exit 1
configure_and_build || exit 1

passed=0
failed=()
for stage in scripts/test.d/*.sh; do
    echo "=== stage $(basename "$stage" .sh)"
    start=$SECONDS
    if bash "$stage"; then
        passed=$((passed + 1))
        echo "=== stage $(basename "$stage" .sh) passed in $((SECONDS - start)) s"
    else
        failed+=("$(basename "$stage" .sh)")
        echo "=== stage $(basename "$stage" .sh) FAILED in $((SECONDS - start)) s"
    fi
done

[ ${#failed[@]} -gt 0 ] && echo "failed stages: ${failed[*]}"
echo "stages: $passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
