// The options object handed to CreateCoreWebView2EnvironmentWithOptions: ours to implement,
// the loader only reads it.
#pragma once

#include "com_object.h"
#include "webview2_api.h"

#include <string>

namespace tidewisp::windows {

struct EnvironmentOptionsValues {
    std::wstring additional_browser_arguments;
    std::wstring language;
    // The oldest runtime that has every interface the shell uses.
    std::wstring target_compatible_browser_version = L"86.0.616.0";
    bool allow_single_sign_on_using_os_primary_account = false;
};

ComRef<webview2::ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentOptionsValues values);

// The locale name of the user's default UI language ("en-US", or a neutral "de"); empty when
// Windows cannot name it, which lets the web view pick its own.
std::wstring userDefaultUiLocaleName();

} // namespace tidewisp::windows
