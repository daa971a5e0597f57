// The window: created hidden at the default position, sized for the DPI of the monitor it
// landed on, then shown. It follows DPI changes, keeps to its minimum size at every DPI and
// reports size changes to the web view.
#include "window.h"

#include "diagnostics.h"
#include "dpi.h"
#include "single_instance.h"
#include "wide_text.h"

#include <cstring>
#include <optional>
#include <vector>

namespace tidewisp::windows {
namespace {

// Registers a window class, creates a top-level window from a spec and routes its messages to the
// caller's callbacks. createWindow allocates a state block and hands it over as the creation
// parameter; the window procedure stores it in the window's user data on WM_NCCREATE, reads it
// back for later messages and deletes it on WM_NCDESTROY. Sizes are kept in logical pixels and
// turned into outer pixel sizes at the DPI in force, both at creation and when Windows asks for
// the minimum.
constexpr wchar_t kWindowClass[] = L"TidewispHostWindow";
constexpr WORD kApplicationIconId = 32512;

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// Owned by the window through its user data slot. The events pointer is borrowed, and an empty
// min_client leaves the system's own minimum in force.
struct WindowState {
    WindowEvents* events = nullptr;
    std::optional<LogicalSize> min_client;
};

// The outer size around a client area of `client` logical pixels at `dpi`.
SIZE outerSize(LogicalSize client, DWORD style, DWORD ex_style, UINT dpi) {
    const SIZE scaled{scaleForDpi(client.width, dpi), scaleForDpi(client.height, dpi)};
    const RECT outer = windowRectForClient(scaled, style, ex_style, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// Styles and DPI are read from the live window on each call, so a minimum kept in logical pixels
// stays right after a move to another monitor.
SIZE outerSizeOf(HWND window, LogicalSize client) {
    return outerSize(client, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                     dpiForWindow(window));
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    // Null before WM_NCCREATE has stored it, so the handlers test it before reading through it.
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l_param);
        // From here on the window can reach its state. The case then breaks rather than returns,
        // because DefWindowProcW must still process the message for creation to go on.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableNonClientDpiScaling(window);
        break;
    }
    case WM_SIZE:
        if (state && state->events && state->events->resized) {
            // The rectangle is read afresh instead of unpacked from l_param; it is 0 by 0 while
            // the window is minimised.
            RECT client{};
            GetClientRect(window, &client);
            state->events->resized(client);
        }
        return 0;
    case WM_MOVE:
        if (state && state->events && state->events->moved)
            state->events->moved();
        return 0;
    case WM_SETFOCUS:
        if (state && state->events && state->events->focused)
            state->events->focused();
        return 0;
    case WM_CHAR:
        // A character the callback declines goes on to the default handling.
        if (state && state->events && state->events->typed &&
            state->events->typed(static_cast<wchar_t>(w_param)))
            return 0;
        break;
    case WM_GETMINMAXINFO:
        // Also sent before WM_NCCREATE, when there is no state yet.
        if (state && state->min_client) {
            const SIZE outer = outerSizeOf(window, *state->min_client);
            // Windows fills the structure with its defaults before sending it, so only the minimum
            // is replaced and the maximum stays as it was.
            reinterpret_cast<MINMAXINFO*>(l_param)->ptMinTrackSize = {outer.cx, outer.cy};
            return 0;
        }
        break;
    case WM_ENDSESSION:
        // w_param is zero when the session end was called off; the callback must not run then.
        if (w_param && state && state->events && state->events->session_ending)
            state->events->session_ending();
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(l_param);
        // The suggested rectangle is already in pixels for the new DPI. A changed size brings
        // WM_SIZE in turn, which is how the resized callback hears of it.
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DESTROY:
        if (state && state->events && state->events->destroyed)
            state->events->destroyed();
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The last message a window gets, so nothing needs the state any more; clearing the slot
        // keeps a dangling pointer from being read back.
        delete state;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        if (answerRaiseRequest(window, message))
            return 0;
        break;
    }
    return DefWindowProcW(window, message, w_param, l_param);
}

} // namespace

HICON iconFromRgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // Exactly four bytes per pixel are required, so a 2 by 2 image needs 16. The copy loop below
    // relies on this to stay inside the bitmap.
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4)
        return nullptr;

    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(width);
    header.bV5Height = -static_cast<LONG>(height); // top row first, as the pixels come
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) {
        if (color)
            DeleteObject(color);
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    // The masks above put blue in the lowest byte, so red and blue trade places: the RGBA bytes
    // 10, 20, 30, 40 are stored as 30, 20, 10, 40.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        out[i + 0] = rgba[i + 2];
        out[i + 1] = rgba[i + 1];
        out[i + 2] = rgba[i + 0];
        out[i + 3] = rgba[i + 3];
    }
    // The alpha channel decides; the mask only has to exist.
    std::vector<std::uint8_t> mask_bits(((width + 15) / 16) * 2 * height, 0);
    HBITMAP mask =
        CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, mask_bits.data());

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are released whether or not it succeeded;
    // the caller owns only the icon.
    DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    return icon;
}

Expected<HWND, std::string> createWindow(const WindowSpec& spec, const RgbaImage& icon,
                                         COLORREF background, WindowEvents* events) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = windowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kApplicationIconId));
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // Lives as long as the class, which is the whole process.
    window_class.hbrBackground = CreateSolidBrush(background);
    window_class.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&window_class)) {
        // Saved first because DeleteObject may overwrite it; it is put back below for the error
        // text. A class that already exists is accepted, and the window then takes the background
        // brush of the earlier registration.
        const DWORD error = GetLastError();
        DeleteObject(window_class.hbrBackground);
        if (error != ERROR_CLASS_ALREADY_EXISTS) {
            SetLastError(error);
            return Unexpected{lastErrorText("the window class could not be registered")};
        }
    }

    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!spec.can_resize)
        style &= ~static_cast<DWORD>(WS_THICKFRAME);
    if (!spec.can_maximize)
        style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!spec.can_minimize)
        style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    const DWORD ex_style = 0;

    // First guess at the primary monitor's scale; corrected below for the monitor it lands on.
    const LogicalSize inner{spec.inner_width, spec.inner_height};
    const UINT first_dpi = dpiForMonitorOf(nullptr);
    const SIZE first_size = outerSize(inner, style, ex_style, first_dpi);

    auto* state = new WindowState{events, std::nullopt};
    // Both values are needed; with just one, no minimum is set.
    if (spec.min_inner_width && spec.min_inner_height)
        state->min_client = LogicalSize{*spec.min_inner_width, *spec.min_inner_height};
    const std::wstring caption = toWide(spec.caption);
    HWND window = CreateWindowExW(ex_style, kWindowClass, caption.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, first_size.cx, first_size.cy, nullptr, nullptr,
                                  instance, state);
    if (!window) {
        delete state;
        return Unexpected{lastErrorText("the window could not be created")};
    }

    const UINT dpi = dpiForWindow(window);
    if (dpi != first_dpi) {
        // The window is still hidden, as the style lacks WS_VISIBLE, so this correction is not
        // seen. Position stays put and only the size changes.
        const SIZE size = outerSize(inner, style, ex_style, dpi);
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // An empty image gives a null icon, and the window then keeps the icon of its class.
    if (HICON small_icon = iconFromRgba(icon.pixels, icon.pixel_width, icon.pixel_height)) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

} // namespace tidewisp::windows
