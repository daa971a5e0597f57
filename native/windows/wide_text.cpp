// UTF-8 <-> UTF-16 conversion through the system's converters.
#include "wide_text.h"

#include <windows.h>

#include <objbase.h>

#include <cstring>

namespace tidewisp::windows {

// Conversion runs in two passes: the system converter first measures the output, then fills a
// string of exactly that length. Empty input returns early because the converters report a zero
// length as an error.
std::wstring toWide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// Null yields an empty string, so an out-parameter left unset needs no check; otherwise the
// pointer is dead after the call.
std::string takeCoTaskString(wchar_t* text) {
    if (!text)
        return {};
    std::string utf8 = toUtf8(text);
    CoTaskMemFree(text);
    return utf8;
}

wchar_t* coTaskCopy(std::wstring_view text) {
    // The extra unit holds the terminator, which a view need not have: "abc" allocates 4 units.
    // Null means allocation failed.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    return copy;
}

} // namespace tidewisp::windows
