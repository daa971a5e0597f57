// Our ICoreWebView2EnvironmentOptions: plain values behind the interface's getters and setters.
#include "environment_options.h"

#include "wide_text.h"

#include <utility>

namespace tidewisp::windows {
namespace {

// The string getters all go through hand and the string setters through take, so the null and
// ownership rules for strings live in those two helpers.
class EnvironmentOptions final : public ComObject<webview2::ICoreWebView2EnvironmentOptions> {
public:
    explicit EnvironmentOptions(EnvironmentOptionsValues values) : values_(std::move(values)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return hand(values_.additional_browser_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return take(values_.additional_browser_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return hand(values_.language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return take(values_.language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return hand(values_.target_compatible_browser_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return take(values_.target_compatible_browser_version, value);
    }
    // The flag is kept as a bool and goes out as exactly TRUE or FALSE.
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (!allow) return E_POINTER;
        *allow = values_.allow_single_sign_on_using_os_primary_account ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        // A BOOL is an int, so every non-zero value counts as true, not just TRUE.
        values_.allow_single_sign_on_using_os_primary_account = allow != FALSE;
        return S_OK;
    }

private:
    // The caller receives a separate copy, never a pointer into values_, so a later put cannot
    // change a string already handed out. A null copy is reported as out of memory.
    static HRESULT hand(const std::wstring& field, LPWSTR* value) {
        if (!value) return E_POINTER;
        *value = coTaskCopy(field);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    // A null pointer is stored as an empty string, since assigning null to a std::wstring is
    // undefined. The text is copied, so the caller's buffer may go afterwards.
    static HRESULT take(std::wstring& field, LPCWSTR value) {
        field = value ? value : L"";
        return S_OK;
    }

    EnvironmentOptionsValues values_;
};

} // namespace

ComRef<webview2::ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(EnvironmentOptionsValues values) {
    return ComRef<webview2::ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(values)));
}

std::wstring userDefaultUiLocaleName() {
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // The length counts the terminating null and is 0 on failure: "en-US" gives 6, of which 5
    // characters are kept. A length of 1 would be an empty name, so it takes the empty path too.
    const int length = LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES);
    return length > 1 ? std::wstring(name, static_cast<std::size_t>(length - 1)) : std::wstring{};
}

} // namespace tidewisp::windows
