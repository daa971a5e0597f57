#!/usr/bin/env bash
# The API key on Linux: the real app on a private virtual display, a real Secret Service
# (gnome-keyring) on a private session bus with a throw-away home, and the mock model service.
# The key dialog is driven over AT-SPI. See native/linux/tests/api_key_check.py for the cases.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/private_session.sh

run_private_session_check keys native/linux/tests/api_key_check.py gnome-keyring-daemon secret-tool node xdotool
