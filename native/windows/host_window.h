// The one top-level window that hosts the web view: its class, size (logical pixels scaled
// to the monitor), icons and the messages that concern the web view's placement.
#pragma once

#include "app_descriptor.h"
#include "expected.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tidewisp::windows {

struct HostWindowEvents {
    std::function<void(RECT client)> resized; // WM_SIZE, also while minimised
    std::function<void()> moved;              // WM_MOVE: popups of the web view follow
    std::function<void()> focused;            // WM_SETFOCUS: keyboard input goes to the page
    std::function<void()> destroyed;          // before the quit message is posted
};

// Creates and shows the window with the window spec's caption, inner size (logical pixels), sizing
// and caption buttons, and `icon` as its small icon (the system's default when it is empty).
// The events must outlive the window.
Expected<HWND, std::string> createHostWindow(const WindowSpec& spec, const RgbaImage& icon,
                                             HostWindowEvents* events);

// An icon from straight (not premultiplied) RGBA pixels; nullptr on bad input.
HICON iconFromRgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

} // namespace tidewisp::windows
