// From the descriptor to the shell's settings: the window, the origin and start URL, the
// web view's data folder and browser arguments, and the settings start-up script scoped to
// the application origin.
#include "windows_shell.h"

#include "webview2_loader.h"
#include "shell.h"
#include "wide_text.h"

#include "service_settings.h"
#include "settings_script.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <optional>

namespace tidewisp::windows {
namespace {

// Checks the descriptor, then translates it into the settings that the web view shell runs on. The
// checks come first and return an error text, so later steps can count on exactly one window, a
// local front end and an asset bundle. The origin is built before the start URL, the start-up
// script and the asset protocol, which all derive from it. Descriptor and settings are static
// because the shell uses them until the process ends.
constexpr std::wstring_view kDefaultBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// The variable as UTF-8 (the C run time's getenv would give the ANSI code page).
std::optional<std::string> environmentValue(const char* name) {
    const std::wstring wide_name = toWide(name);
    // With no buffer the call returns the size including the terminator, and the second call
    // returns the length without it: "abc" gives 4, then 3, and the resize drops the extra unit. A
    // variable that is set but empty gives 1, so it comes back as an empty string, not as nullopt.
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return toUtf8(value);
}

// The shared settings script, run only in documents of the application origin.
std::wstring originScopedSettingsScript(const std::string& origin) {
    // These strings own the text that the views passed to settingsScript point into, so they must
    // live until it returns. An unset variable is passed on as nullopt.
    const std::optional<std::string> api_key = environmentValue(kApiKeyVariable);
    const std::optional<std::string> api_base_url = environmentValue(kApiBaseUrlVariable);
    const std::string script = settingsScript(
        api_key ? std::optional<std::string_view>(*api_key) : std::nullopt,
        api_base_url ? std::optional<std::string_view>(*api_base_url) : std::nullopt,
        kDefaultModel);
    // The origin is quoted as a JSON literal, so it stands as a valid string in the script's
    // comparison.
    return toWide("if (window.location.origin === " + jsonStringLiteral(origin) + ") {\n" + script +
                  "}\n");
}

} // namespace

Expected<InvokeKey, std::string> drawInvokeKey() {
    InvokeKey key{};
    // The flag selects the system generator and requires the null algorithm handle.
    const NTSTATUS status = BCryptGenRandom(nullptr, key.data(), static_cast<ULONG>(key.size()),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Failures are the negative NTSTATUS values. The message takes 36 bytes with its terminator,
    // so it fits the buffer.
    if (status < 0) {
        char text[48];
        std::snprintf(text, sizeof text, "BCryptGenRandom failed (0x%08lX)",
                      static_cast<unsigned long>(status));
        return Unexpected{std::string(text)};
    }
    return key;
}

Expected<int, std::string> runWindowsShell(ShellBuilder, AppDescriptor descriptor) {
    // Kept for the life of the process: the shell reads it until the very end.
    static const AppDescriptor kept = std::move(descriptor);
    const AppSettings& settings = kept.settings;

    if (settings.window_specs.empty())
        return Unexpected{std::string("the descriptor lists no window")};
    for (const WindowSpec& spec : settings.window_specs) {
        if (!isValidWindowLabel(spec.window_id)) {
            return Unexpected{"window label \"" + spec.window_id +
                              "\" may hold only letters, digits, \"-\", \"/\", \":\" and \"_\""};
        }
    }
    if (settings.window_specs.size() > 1) {
        return Unexpected{std::string("this shell hosts exactly one window")};
    }
    if (!std::holds_alternative<LocalFolder>(settings.front_end.front_end_dir)) {
        return Unexpected{std::string("pages from a server are not supported by this build")};
    }
    if (!kept.assets)
        return Unexpected{std::string("the descriptor carries no asset bundle")};

    if (settings.packaging.runtime_install.mode == RuntimeInstallMode::FixedRuntime) {
        // The fixed path is taken relative to the executable's folder, not the working directory.
        // The variable must be set before the shell starts, since the runtime search reads the
        // environment first; it replaces an inherited value.
        const std::wstring folder =
            exeFolder() + L"\\" + toWide(settings.packaging.runtime_install.fixed_runtime_path);
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
    }

    const WindowSpec& spec = settings.window_specs.front();
    static WebViewShellSettings shell;
    shell.origin = std::string(settings.security.plain_http_origin ? "http://" : "https://") +
                   std::string(kAppScheme) + ".localhost";
    shell.start_url = startUrlFor(spec, shell.origin);
    shell.window.caption = toWide(spec.caption);
    shell.window.inner_width = spec.inner_width;
    shell.window.inner_height = spec.inner_height;
    shell.window.can_resize = spec.can_resize;
    shell.window.can_maximize = spec.can_maximize;
    shell.window.can_minimize = spec.can_minimize;
    shell.window.small_icon_rgba = kept.default_window_icon.pixels;
    shell.window.small_icon_width = kept.default_window_icon.pixel_width;
    shell.window.small_icon_height = kept.default_window_icon.pixel_height;
    shell.data_folder_name = toWide(settings.packaging.bundle_id);
    // Switches from the spec replace the defaults rather than add to them, so a spec that still
    // wants the default features disabled has to repeat them.
    shell.additional_browser_arguments = spec.extra_browser_switches
                                             ? toWide(*spec.extra_browser_switches)
                                             : std::wstring(kDefaultBrowserArguments);
    shell.document_created_script = originScopedSettingsScript(shell.origin);
    // The asset pointer is borrowed; the static descriptor keeps the bundle alive behind it.
    shell.protocol = AssetProtocol{shell.origin, kept.assets.get()};

    // Reached only when start-up fails, so whatever comes back is wrapped as the error.
    return Unexpected{runWebViewShell(shell)};
}

} // namespace tidewisp::windows
