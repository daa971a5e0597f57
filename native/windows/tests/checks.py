"""Pass/fail bookkeeping shared by the Windows test scripts: every check runs, failures print
at once, and the closing line counts both."""

_failures = []
_passed = 0


def check(condition, what):
    global _passed
    if condition:
        _passed += 1
    else:
        _failures.append(what)
        print(f"FAIL: {what}")


def summary(label):
    """Prints the closing line and returns the process exit code."""
    print(f"{label}: {_passed} passed, {len(_failures)} failed")
    return 1 if _failures else 0
