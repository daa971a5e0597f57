#!/usr/bin/env bash
# Stage 40: the core's fuzz targets (key normalisation, request serving, content types, stream
# decoding, the key check's answers, the service settings and their script, the WebView2 runtime
# choice, ICO files), built with the fuzz preset into build-fuzz/ and run 14 s each; any crash,
# leak, sanitizer report or broken property fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash native/tests/fuzz/run.sh 14
