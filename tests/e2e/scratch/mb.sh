#!/bin/sh
exec /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser --automation "$@"
