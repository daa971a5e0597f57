// Per-monitor DPI: the process awareness, set once at start-up, and the scale helpers. Every
// function that older Windows versions lack is looked up by name, each at most once.
#pragma once

#include <windows.h>

namespace tidewisp::windows {

// The newest awareness the system offers: per-monitor v2, per-monitor, then system aware.
// A refusal is ignored: it means the awareness was already set (by a manifest, a launcher or,
// under Wine, by default), which is as good as setting it.
void setProcessDpiAwareness();

// The window's DPI, or the system's before GetDpiForWindow exists.
UINT dpiForWindow(HWND window);
// The DPI of the monitor nearest to `window`, or of the primary monitor for none.
UINT dpiForMonitorOf(HWND window);

// The outer window rectangle for a client area of `client` at `dpi`.
RECT windowRectForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

// Lets the non-client area follow DPI changes on per-monitor v1 systems (a no-op elsewhere).
void enableNonClientDpiScaling(HWND window);

// `logical` pixels at `dpi`, rounded to the nearest physical pixel.
int scaleForDpi(double logical, UINT dpi);

} // namespace tidewisp::windows
