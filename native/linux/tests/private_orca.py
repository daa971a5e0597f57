#!/usr/bin/python3
"""Runs the Orca screen reader for one test session, writing its debug log (every utterance as
"SPEECH OUTPUT: '...'") to LOG_FILE, with its preferences in PREFS_DIR. Unlike the `orca`
command it looks for no other Orca and so never refuses to start beside, or replaces, another
user's or another test's Orca: it only ever talks to the accessibility bus of the session it is
started in. No speech server is used (nothing is heard; the log has it all).
Usage: private_orca.py LOG_FILE PREFS_DIR"""
import sys

# Orca finds no speech server, so it starts none (speech-dispatcher would outlive the session).
sys.modules["speechd"] = None

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(sys.argv[2], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
