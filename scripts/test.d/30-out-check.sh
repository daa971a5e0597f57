#!/usr/bin/env bash
# Stage 30: the built front end. Unit tests of the build script, then a check of
# out/ as the build left it: files, fonts, stylesheet and documents.
set -uo pipefail
cd "$(dirname "$0")/../.."

status=0
node --test web/tests/build-unit.mjs || status=1
node web/tests/check-out.mjs out || status=1
exit $status
