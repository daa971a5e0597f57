// Zoom through the controller's zoom factor, mute through ICoreWebView2_8 where the runtime has
// it; the file is view_state.h's. It is read without following links: libstdc++'s
// symlink_status is a plain stat on Windows, so the file is opened and then refused unless the
// handle's final path is its folder's final path and its own name (a symbolic link or junction
// resolves elsewhere, and so does a link Wine shows as a plain file).
#include "remembered_view.h"

#include "com_object.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace tidewisp::windows {

using namespace webview2;

namespace {

constexpr DWORD kLargestStateFile = 4096;

struct FileHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

std::wstring finalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

ViewState readViewState(const std::filesystem::path& file) {
    FileHandle opened{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    FileHandle folder{CreateFileW(file.parent_path().c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (opened.handle == INVALID_HANDLE_VALUE || folder.handle == INVALID_HANDLE_VALUE)
        return {};
    const std::wstring folder_path = finalPath(folder.handle);
    const std::wstring expected = folder_path + L"\\" + file.filename().wstring();
    const std::wstring actual = finalPath(opened.handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder_path.empty() ||
        CompareStringOrdinal(actual.c_str(), static_cast<int>(actual.size()), expected.c_str(),
                             static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL ||
        !GetFileInformationByHandle(opened.handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow > kLargestStateFile)
        return {};
    std::string text(info.nFileSizeLow, '\0');
    DWORD read = 0;
    if (!ReadFile(opened.handle, text.data(), info.nFileSizeLow, &read, nullptr))
        return {};
    text.resize(read);
    return parseViewState(text);
}

} // namespace

RememberedView rememberedViewFrom(std::filesystem::path file) {
    RememberedView view;
    if (!file.empty()) {
        view.saved = readViewState(file);
        view.file = std::move(file);
    }
    return view;
}

void applyRememberedView(RememberedView& view, ICoreWebView2Controller& controller,
                         ICoreWebView2& web_view) {
    if (view.file.empty())
        return;
    if (view.saved.zoom != kDefaultZoom)
        controller.put_ZoomFactor(view.saved.zoom);
    if (view.saved.muted) {
        if (auto web_view_8 = queryAs<ICoreWebView2_8>(&web_view))
            web_view_8->put_IsMuted(TRUE);
    }
    view.applied = true;
}

void rememberView(RememberedView& view, ICoreWebView2Controller* controller,
                  ICoreWebView2* web_view) {
    if (!view.applied || !controller)
        return;
    ViewState now = view.saved;
    controller->get_ZoomFactor(&now.zoom);
    BOOL muted = FALSE;
    if (auto web_view_8 = queryAs<ICoreWebView2_8>(web_view);
        web_view_8 && SUCCEEDED(web_view_8->get_IsMuted(&muted)))
        now.muted = muted != FALSE;
    if (now == view.saved)
        return;
    // The runtime makes the profile folder, but may not have yet.
    std::error_code ignored;
    std::filesystem::create_directories(view.file.parent_path(), ignored);
    if (auto saved = saveViewState(view.file, now); !saved)
        std::fprintf(stderr, "%s\n", saved.error().c_str());
    else
        view.saved = now;
}

} // namespace tidewisp::windows
