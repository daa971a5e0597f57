#!/usr/bin/env bash
# Stage 20-web: the front end's own tests (page scripts, model client, media) under Node's runner.
# Files are listed explicitly: how `node --test DIR` treats a folder differs between Node versions.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(find web/tests -name node_modules -prune -o -name '*.test.mjs' -print | sort)
[ ${#files[@]} -gt 0 ] || { echo "no tests in web/tests" >&2; exit 1; }
node --test "${files[@]}"
