#!/usr/bin/env bash
# Accessibility on Linux, as a screen-reader user and a keyboard user meet it: the real app on a
# private virtual display, AT-SPI and the Orca screen reader itself on a private session bus (its
# speech read from its debug log), the mock model service, and the desktop's wishes for less
# motion and more contrast through GTK's own settings. Driven by keys alone (xdotool). See
# native/linux/tests/accessibility_check.py for the cases.
set -uo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/private_session.sh

run_private_session_check a11y native/linux/tests/accessibility_check.py xdotool import node orca
