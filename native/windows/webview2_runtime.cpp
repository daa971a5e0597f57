// Reads what the runtime search needs from the environment and the registry (policies and the
// updater's registrations), asks the core which runtimes to try, and starts the first whose
// DLL loads and has the entry point.
#include "webview2_runtime.h"

#include "environment.h"
#include "environment_options.h"
#include "exe_path.h"
#include "wide_text.h"
#include "windows_only/webview2_runtime_choice.h"

#include <optional>
#include <string>

namespace tidewisp::windows {
namespace {

namespace choice = webview2_runtime;

// A REG_SZ value, or nothing when the key or value is absent or not text.
std::optional<std::string> registryText(HKEY hive, const std::string& key_path,
                                        std::string_view value_name, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, toWide(key_path).c_str(), 0, KEY_QUERY_VALUE | view, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wide_name = toWide(value_name);
    std::optional<std::string> text;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, wide_name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS &&
        bytes >= sizeof(wchar_t)) {
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        if (RegGetValueW(key, nullptr, wide_name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                         &bytes) == ERROR_SUCCESS) {
            value.resize(wcsnlen(value.c_str(), value.size()));
            text = toUtf8(value);
        }
    }
    RegCloseKey(key);
    return text;
}

// Both sources of one loader setting.
choice::SettingValues setting(const choice::SettingSource& source) {
    choice::SettingValues values;
    values.variable = environmentValue(source.variable);
    const std::string key = std::string(choice::kPolicyKey) + "\\" + std::string(source.policy_key);
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const std::string& name : {toUtf8(exeFileName()), std::string("*")}) {
            if ((values.policy = registryText(hive, key, name, 0)))
                return values;
        }
    }
    return values;
}

std::vector<choice::RuntimeCandidate> candidates(PCWSTR browser_folder) {
    choice::RuntimeSearch search;
    search.browser_folder = setting(choice::kBrowserFolderSetting);
    if (browser_folder)
        search.browser_folder_argument = toUtf8(browser_folder);
    search.channel_preference = setting(choice::kChannelPreferenceSetting);
    search.exe_folder = toUtf8(exeFolder());
    // The updater writes its keys from a 32-bit process, so they sit in the 32-bit view.
    const std::string client_state(choice::kClientStateKey);
    for (const auto& [channel, guid] : choice::kChannels) {
        for (const auto& [hive, key] : {std::pair{choice::Hive::LocalMachine, HKEY_LOCAL_MACHINE},
                                        std::pair{choice::Hive::CurrentUser, HKEY_CURRENT_USER}}) {
            if (auto folder = registryText(key, client_state + "\\" + std::string(guid),
                                           choice::kVersionFolderValue, KEY_WOW64_32KEY))
                search.registered.push_back({channel, hive, std::move(*folder)});
        }
    }
    return choice::runtimeCandidates(search);
}

bool fileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool webView2RuntimeFound() {
    for (const auto& candidate : candidates(nullptr)) {
        if (fileExists(toWide(candidate.dll_path)))
            return true;
    }
    return false;
}

HRESULT STDAPICALLTYPE createEnvironmentFromRuntime(
    PCWSTR browser_folder, PCWSTR user_data_folder,
    webview2::ICoreWebView2EnvironmentOptions* options,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (!handler)
        return E_POINTER;
    // The runtime refuses options without a target version, so a caller without options gets
    // the defaults.
    ComRef<webview2::ICoreWebView2EnvironmentOptions> default_options;
    if (!options) {
        default_options = makeEnvironmentOptions({});
        options = default_options.get();
    }
    const std::optional<std::string> data_folder = choice::chooseUserDataFolder(
        setting(choice::kUserDataFolderSetting),
        user_data_folder ? std::optional<std::string>(toUtf8(user_data_folder)) : std::nullopt);
    const std::wstring wide_data_folder = data_folder ? toWide(*data_folder) : std::wstring{};

    for (const auto& candidate : candidates(browser_folder)) {
        const std::wstring dll_path = toWide(candidate.dll_path);
        if (!fileExists(dll_path))
            continue;
        // The runtime's own dependencies sit beside it or in the system folder, never in the
        // exe's folder.
        HMODULE runtime =
            LoadLibraryExW(dll_path.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!runtime)
            continue;
        const auto entry =
            reinterpret_cast<webview2::CreateWebViewEnvironmentWithOptionsInternalFn>(
                reinterpret_cast<void*>(GetProcAddress(runtime, choice::kRuntimeEntryPoint)));
        if (!entry) {
            FreeLibrary(runtime);
            continue;
        }
        // The module stays loaded for the life of the process, as the environment lives in it.
        return entry(TRUE, static_cast<int>(candidate.kind),
                     data_folder ? wide_data_folder.c_str() : nullptr, options, handler);
    }
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

} // namespace tidewisp::windows
