// DPI awareness and scale helpers through functions looked up at run time, so the exe also
// starts on Windows versions that lack some of them.
#include "dpi.h"

#include <shellscalingapi.h>

#include <cmath>

namespace tidewisp::windows {
namespace {

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

// A missing DLL and a missing function both give null, so callers need just one test before they
// call.
template <class Fn> Fn lookUp(HMODULE module, const char* name) {
    if (!module)
        return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Resolved on first use, once for the life of the process.
struct DpiFunctions {
    // Each pointer is null where this Windows lacks the function, so it must be tested before use.
    SetProcessDpiAwarenessContextFn set_process_dpi_awareness_context;
    SetProcessDpiAwarenessFn set_process_dpi_awareness;
    SetProcessDPIAwareFn set_process_dpi_aware;
    GetDpiForWindowFn get_dpi_for_window;
    AdjustWindowRectExForDpiFn adjust_window_rect_ex_for_dpi;
    EnableNonClientDpiScalingFn enable_non_client_dpi_scaling;
    GetDpiForMonitorFn get_dpi_for_monitor;
};

const DpiFunctions& dpiFunctions() {
    // A static local is initialised once even if several threads arrive together, and later calls
    // only read it.
    static const DpiFunctions functions = [] {
        // user32 is already loaded, since this code also calls it directly, so a handle without a
        // new reference is enough. shcore may not be loaded yet and is taken from the system
        // directory only. It is never freed, because the stored pointers lead into it.
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return DpiFunctions{
            lookUp<SetProcessDpiAwarenessContextFn>(user32, "SetProcessDpiAwarenessContext"),
            lookUp<SetProcessDpiAwarenessFn>(shcore, "SetProcessDpiAwareness"),
            lookUp<SetProcessDPIAwareFn>(user32, "SetProcessDPIAware"),
            lookUp<GetDpiForWindowFn>(user32, "GetDpiForWindow"),
            lookUp<AdjustWindowRectExForDpiFn>(user32, "AdjustWindowRectExForDpi"),
            lookUp<EnableNonClientDpiScalingFn>(user32, "EnableNonClientDpiScaling"),
            lookUp<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor"),
        };
    }();
    return functions;
}

// The last resort of dpiForMonitorOf: one value for the whole desktop, or 96 when no screen
// context or no usable value can be had.
UINT systemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

// Tries the newest function first and uses the first one that exists. It has to run before the
// process creates its first window, because the awareness cannot be changed freely afterwards.
void setProcessDpiAwareness() {
    const DpiFunctions& functions = dpiFunctions();
    if (functions.set_process_dpi_awareness_context) {
        if (!functions.set_process_dpi_awareness_context(
                DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
            // A Windows version can have the function yet not know the V2 context; the call then
            // fails and the older per-monitor context is asked for.
            functions.set_process_dpi_awareness_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
        }
    } else if (functions.set_process_dpi_awareness) {
        functions.set_process_dpi_awareness(PROCESS_PER_MONITOR_DPI_AWARE);
    } else if (functions.set_process_dpi_aware) {
        functions.set_process_dpi_aware();
    }
}

UINT dpiForWindow(HWND window) {
    const DpiFunctions& functions = dpiFunctions();
    if (functions.get_dpi_for_window) {
        const UINT dpi = functions.get_dpi_for_window(window);
        // GetDpiForWindow returns 0 for an invalid window, and the monitor's value is used in that
        // case.
        if (dpi != 0)
            return dpi;
    }
    return dpiForMonitorOf(window);
}

UINT dpiForMonitorOf(HWND window) {
    const DpiFunctions& functions = dpiFunctions();
    if (functions.get_dpi_for_monitor) {
        // Without a window, the primary monitor is used, which contains the point 0,0. A window
        // lying off every screen gets the nearest monitor.
        HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                                  : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        UINT dpi_x = 0;
        UINT dpi_y = 0;
        if (SUCCEEDED(functions.get_dpi_for_monitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) &&
            dpi_x != 0) {
            return dpi_x;
        }
    }
    return systemDpi();
}

// The client area keeps its origin at 0,0, so the frame reaches into negative coordinates and the
// outer size is right minus left and bottom minus top. With borders of 8 and a top edge of 31, a
// client of 800 by 600 gives -8, -31, 808, 608, which is 816 by 639. FALSE means that no menu bar
// is counted.
RECT windowRectForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, client.cx, client.cy};
    const DpiFunctions& functions = dpiFunctions();
    if (!functions.adjust_window_rect_ex_for_dpi ||
        !functions.adjust_window_rect_ex_for_dpi(&rect, style, FALSE, ex_style, dpi)) {
        // Starts again from the client size, as the failed call may have altered the rectangle.
        // The fallback function takes no DPI, so `dpi` has no effect here.
        rect = RECT{0, 0, client.cx, client.cy};
        AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    }
    return rect;
}

// Windows expects this call while the window handles WM_NCCREATE. Where the function is missing,
// nothing happens.
void enableNonClientDpiScaling(HWND window) {
    const DpiFunctions& functions = dpiFunctions();
    if (functions.enable_non_client_dpi_scaling)
        functions.enable_non_client_dpi_scaling(window);
}

int scaleForDpi(double logical, UINT dpi) {
    // 96 DPI is a scale of 1. The product is a double, so fractions survive until the final
    // rounding, with halves going away from zero: 5 at 144 DPI is 7.5 and becomes 8.
    return static_cast<int>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI));
}

} // namespace tidewisp::windows
