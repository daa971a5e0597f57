// The one top-level window that hosts the web view: its class, size (logical pixels scaled
// to the monitor), icons and the messages that concern the web view's placement.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tidewisp::windows {

struct HostWindowSpec {
    std::wstring caption;
    double inner_width = 0;  // logical pixels
    double inner_height = 0; // logical pixels
    bool can_resize = true;
    bool can_maximize = true;
    bool can_minimize = true;
    // Top row first, red, green, blue, alpha; empty for the system's default small icon.
    std::span<const std::uint8_t> small_icon_rgba;
    std::uint32_t small_icon_width = 0;
    std::uint32_t small_icon_height = 0;
};

struct HostWindowEvents {
    std::function<void(RECT client)> resized; // WM_SIZE, also while minimised
    std::function<void()> destroyed;          // before the quit message is posted
};

// Creates and shows the window; the error text says why it could not be.
// The events must outlive the window.
std::optional<HWND> createHostWindow(const HostWindowSpec& spec, HostWindowEvents* events, std::string& error);

// An icon from straight (not premultiplied) RGBA pixels; nullptr on bad input.
HICON iconFromRgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

} // namespace tidewisp::windows
