// The one top-level window that hosts the web view: its class, size (logical pixels scaled
// to the monitor), icons and the messages that concern the web view's placement.
#pragma once

#include "app/app_descriptor.h"
#include "base/expected.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tidewisp::windows {

struct WindowEvents {
    std::function<void(RECT client)> resized; // WM_SIZE, also while minimised
    std::function<void()> moved;              // WM_MOVE: popups of the web view follow
    std::function<void()> focused;            // WM_SETFOCUS: keyboard input goes to the page
    std::function<bool(wchar_t unit)> typed;  // WM_CHAR that reached the window: true if taken
    std::function<void()> destroyed;          // before the quit message is posted
    std::function<void()> session_ending;     // WM_ENDSESSION: the process ends without closing
};

// Creates and shows the window with the window spec's caption, inner size and minimum inner
// size (logical pixels; the minimum only when it has both), sizing and caption buttons, `icon`
// as its small icon (the system's default when it is empty) and `background` wherever the web
// view has not painted yet. A second start's raise request brings it to the front. The events
// must outlive the window.
Expected<HWND, std::string> createWindow(const WindowSpec& spec, const RgbaImage& icon,
                                         COLORREF background, WindowEvents* events);

// An icon from straight (not premultiplied) RGBA pixels; nullptr on bad input.
HICON iconFromRgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

} // namespace tidewisp::windows
