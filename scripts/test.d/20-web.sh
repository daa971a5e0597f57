#!/usr/bin/env bash
# Stage 20-web: the front end's own tests (page scripts, model client, media) under Node's runner.
set -euo pipefail
cd "$(dirname "$0")/../.."
node --test web/tests/
