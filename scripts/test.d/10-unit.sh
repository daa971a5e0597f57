#!/usr/bin/env bash
# Stage 10: every CTest test of the build (core unit tests and whatever else registers there).
# A test that skipped itself (it says why above) makes the stage skipped, not passed.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/common.sh

log=$(mktemp "${TMPDIR:-/tmp}/tidewisp-ctest.XXXXXX")
trap 'rm -f "$log"' EXIT
ctest --test-dir build --output-on-failure --no-tests=error -j2 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
mapfile -t skipped < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
[ ${#skipped[@]} -eq 0 ] || skip_stage "${#skipped[@]} unit test(s) skipped: ${skipped[*]}"
