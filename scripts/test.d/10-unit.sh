#!/usr/bin/env bash
# Stage 10: every CTest test of the build (core unit tests and whatever else registers there).
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --test-dir build --output-on-failure --no-tests=error -j2
