// GetModuleFileNameW with a buffer that grows until the whole path fits.
#include "exe_path.h"

#include <windows.h>

namespace tidewisp::windows {
namespace {

// Either slash counts as a separator; the result is npos when the path has none.
std::size_t separatorAt(const std::wstring& path) {
    return path.find_last_of(L"\\/");
}

} // namespace

std::wstring exePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off. With 260 characters of
        // room, a path of 259 fits beside its terminator, while a longer one returns 260 and is
        // tried again with 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring exeFolder() {
    const std::wstring path = exePath();
    const std::size_t separator = separatorAt(path);
    return separator == std::wstring::npos ? std::wstring{} : path.substr(0, separator);
}

std::wstring exeFileName() {
    const std::wstring path = exePath();
    const std::size_t separator = separatorAt(path);
    // When exePath fails, the empty path has no separator and comes back empty.
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

} // namespace tidewisp::windows
