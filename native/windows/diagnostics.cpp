// Formats codes the way every Windows diagnostic line shows them.
#include "diagnostics.h"

#include <cstdio>

namespace tidewisp::windows {
namespace {

// "0x80070002".
std::string hresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

} // namespace

std::string failedTo(std::string_view what, HRESULT result) {
    return std::string(what) + " (" + hresultText(result) + ")";
}

std::string lastErrorText(std::string_view what, std::string_view code_name) {
    const DWORD error = GetLastError();
    return std::string(what) + " (" + std::string(code_name) + " " + std::to_string(error) + ")";
}

} // namespace tidewisp::windows
