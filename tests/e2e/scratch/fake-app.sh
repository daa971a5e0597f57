#!/bin/sh
here=$(dirname "$0")
FAKE_INJECT="{\"apiKey\":\"$GEMINI_API_KEY\",\"apiBaseUrl\":\"$GOOGLE_GEMINI_BASE_URL\"}" node "$here/fake-asset-server.mjs" x 38555 >/dev/null &
sleep 0.5
exec /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --automation "$@"
