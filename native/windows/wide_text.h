// UTF-8 <-> UTF-16 conversion at the edge between the core (UTF-8) and Windows (UTF-16).
#pragma once

#include <string>
#include <string_view>

namespace tidewisp::windows {

// Invalid sequences become U+FFFD either way.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// Takes a CoTaskMemAlloc'ed string from a COM out-parameter, frees it, returns it as UTF-8.
std::string takeCoTaskString(wchar_t* text);

// A copy of `text` in CoTaskMemAlloc'ed memory, as COM getters hand strings out.
wchar_t* coTaskCopy(std::wstring_view text);

} // namespace tidewisp::windows
