// Turns the shell plan into a Win32 window hosting a WebView2 controller, and runs the message
// loop until the window is closed. In order: the single instance (a second start hands over
// here), DPI awareness and message queue, COM, the WebView2 loader, the profile folder and the
// remembered view, the window, then the environment and controller, which WebView2 completes
// from the message loop. A failure anywhere before the first navigation is a start-up failure:
// the loop is stopped and its diagnostic returned.
#include "shell.h"

#include "api_key.h"
#include "api_key_store.h"
#include "com_object.h"
#include "context_menu.h"
#include "diagnostics.h"
#include "dpi.h"
#include "environment.h"
#include "exe_path.h"
#include "page_process.h"
#include "page_scripts.h"
#include "remembered_view.h"
#include "shortcuts.h"
#include "single_instance.h"
#include "type_ahead.h"
#include "web_view.h"
#include "webview2_loader.h"
#include "wide_text.h"
#include "window.h"

#include "windows_only/windows_shell_plan.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace tidewisp::windows {
namespace {

using namespace webview2;

struct Shell {
    ShellBuilder builder;  // holds the invoke key; no page bridge exists to use it
    WindowsShellPlan plan; // the request handler reads plan.protocol while the web view lives
    WindowEvents window_events;
    HWND window = nullptr;
    ComRef<ICoreWebView2Environment> environment;
    ComRef<ICoreWebView2Controller> controller;
    ComRef<ICoreWebView2> web_view;
    Expected<void, std::string> startup; // the start-up failure, once there is one
    bool started = false;                // the first navigation is under way
    bool failed = false;
    PageScripts page;      // the settings script and scripts run in the page
    TypeAheadShell typing; // keys typed before the first page has loaded
    ApiKeyShell api_key;   // the API key's flow and dialog; lives with the window
    ContextMenuActions menu_actions;
    PageProcessWatch page_process;
    RememberedView view; // the mute switch and zoom across starts

    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    // The window goes first, while the events it reports to still exist.
    ~Shell() {
        if (window)
            DestroyWindow(window);
        stopApiKey(api_key);
    }

    // The one way the shell fails: the window goes and the loop stops. Before the first
    // navigation the diagnostic is the start-up's, which runShell returns; later it is a line
    // on standard error, and the app ends as when the window is closed.
    void fail(std::string diagnostic) {
        if (std::exchange(failed, true))
            return;
        if (started) {
            diagnostic += '\n';
            std::fwrite(diagnostic.data(), 1, diagnostic.size(), stderr);
            std::fflush(stderr);
            // Closed from the loop, as by the user: this runs inside a web view event.
            if (window)
                PostMessageW(window, WM_CLOSE, 0, 0);
            return;
        }
        startup = Unexpected{std::move(diagnostic)};
        if (window)
            DestroyWindow(window); // its WM_DESTROY stops the loop
        else
            PostQuitMessage(0);
    }
};

Expected<std::wstring, std::string> profileFolder(const std::string& name) {
    wchar_t* local_app_data = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_app_data);
    if (FAILED(result) || !local_app_data) {
        if (local_app_data)
            CoTaskMemFree(local_app_data);
        return Unexpected{failedTo("the local application-data folder is unknown", result)};
    }
    std::wstring folder = local_app_data;
    CoTaskMemFree(local_app_data);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + toWide(name);
}

void followWindow(Shell& shell) {
    shell.window_events.resized = [&shell](RECT client) {
        if (shell.controller)
            shell.controller->put_Bounds(client);
    };
    shell.window_events.moved = [&shell] {
        if (shell.controller)
            shell.controller->NotifyParentWindowPositionChanged();
    };
    shell.window_events.focused = [&shell] {
        if (shell.controller && pageTakesKeys(shell.typing))
            shell.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    shell.window_events.typed = [&shell](wchar_t unit) {
        return holdTypedCharacter(shell.typing, unit);
    };
    shell.window_events.destroyed = [&shell] {
        unmarkInstanceWindow(shell.window);
        rememberView(shell.view, shell.controller.get(), shell.web_view.get());
        if (shell.controller)
            shell.controller->Close();
        shell.window = nullptr;
    };
    shell.window_events.session_ending = [&shell] {
        rememberView(shell.view, shell.controller.get(), shell.web_view.get());
    };
}

// Drops never reach the page. A runtime without ICoreWebView2Controller4 has no AllowExternalDrop
// switch and gets a document script that takes drag events before any of the page's own
// listeners; the script can go once environment_options.h's target version is a runtime that
// has the switch.
Expected<void, std::string> refuseExternalDrops(Shell& shell) {
    ComRef<ICoreWebView2Controller4> controller_4;
    if (SUCCEEDED(shell.controller->QueryInterface(ICoreWebView2Controller4::iid,
                                                   reinterpret_cast<void**>(controller_4.put()))) &&
        controller_4 && SUCCEEDED(controller_4->put_AllowExternalDrop(FALSE)))
        return {};
    const HRESULT result = shell.web_view->AddScriptToExecuteOnDocumentCreated(
        L"for (const type of ['dragenter', 'dragover', 'drop']) {\n"
        L"  window.addEventListener(type, (event) => {\n"
        L"    event.preventDefault(); event.stopImmediatePropagation();\n"
        L"    if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';\n"
        L"  }, true);\n"
        L"}\n",
        nullptr);
    if (FAILED(result))
        return Unexpected{failedTo("external drops could not be turned off", result)};
    return {};
}

// The context menu, shortcuts, drops and page-process recovery of a desktop app.
Expected<void, std::string> behaveLikeADesktopApp(Shell& shell) {
    if (auto menu = installContextMenu(*shell.web_view, *shell.environment, &shell.menu_actions);
        !menu)
        return menu;
    if (auto shortcuts = installShortcuts(*shell.controller, *shell.web_view, shell.window);
        !shortcuts)
        return shortcuts;
    if (auto drops = refuseExternalDrops(shell); !drops)
        return drops;
    PageProcessWatch& watch = shell.page_process;
    watch.window = shell.window;
    watch.web_view = shell.web_view.get();
    watch.home_url = toWide(shell.plan.start_url);
    watch.browser_process_ended = [&shell](std::string line) {
        shell.fail(std::move(line));
    };
    return watchPageProcess(watch);
}

// Everything after the controller exists, up to the first navigation.
Expected<void, std::string> showWebView(Shell& shell) {
    // The page's own background until it paints, instead of the web view's white.
    if (auto controller_2 = queryAs<ICoreWebView2Controller2>(shell.controller.get())) {
        const RgbColor& background = shell.plan.background;
        controller_2->put_DefaultBackgroundColor(
            {255, background.red, background.green, background.blue});
    }
    HRESULT result = shell.controller->get_CoreWebView2(shell.web_view.put());
    if (FAILED(result) || !shell.web_view)
        return Unexpected{failedTo("the web view could not be reached", result)};

    // The focus stays in the window until the first page has loaded (type_ahead.h).
    RECT client{};
    GetClientRect(shell.window, &client);
    shell.controller->put_Bounds(client);

    const WindowsShellPlan& app = shell.plan;
    const WebViewOptions options{app.origin, app.web_resource_filter, app.plain_http_origin,
                                 [&shell] {
                                     promptSentWithoutKey(shell.api_key);
                                 }};
    if (auto set_up = setUpWebView(*shell.web_view, shell.environment, app.protocol, options);
        !set_up)
        return set_up;
    shell.page.web_view = shell.web_view;
    shell.page.origin = app.origin;
    if (auto settings = setStartUpScript(shell.page, app.settings_script); !settings)
        return settings;
    shell.api_key.controller = shell.controller;
    if (auto api_key = followApiKey(shell.api_key, *shell.web_view); !api_key)
        return api_key;
    shell.typing.window = shell.window;
    shell.typing.controller = shell.controller;
    shell.typing.page = &shell.page;
    if (auto typing = releaseTypingOnFirstLoad(shell.typing, *shell.web_view); !typing)
        return typing;
    if (auto desktop = behaveLikeADesktopApp(shell); !desktop)
        return desktop;
    applyRememberedView(shell.view, *shell.controller, *shell.web_view);
    result = shell.web_view->Navigate(toWide(app.start_url).c_str());
    if (FAILED(result))
        return Unexpected{failedTo("the start page could not be opened", result)};
    return {};
}

Expected<void, std::string> setUpApiKey(Shell& shell,
                                        std::vector<std::string> original_environment) {
    ApiKeyShell& api_key = shell.api_key;
    api_key.window = shell.window;
    api_key.page = &shell.page;
    api_key.original_environment = std::move(original_environment);
    shell.menu_actions.open_api_key_dialog = [&api_key] {
        showApiKeyDialog(api_key.driver);
    };
    return startApiKey(api_key, shell.plan);
}

// For the plan at start: a store that cannot be read, or does not answer within 1.5 s,
// counts as holding no key. The API key dialog reads it again when it opens and says what went
// wrong.
std::optional<std::string> storedApiKeyForPlan() {
    auto found = readStoredApiKey(std::chrono::milliseconds(1500));
    return found ? *found : std::nullopt;
}

// Runs until WM_QUIT.
void runMessageLoop(Shell& shell) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter and Escape in the key dialog, which is not modal.
        if (HWND dialog = apiKeyDialogWindow(shell.api_key);
            dialog && IsDialogMessageW(dialog, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

Expected<int, std::string> runShell(ShellBuilder builder, AppDescriptor descriptor) {
    // As the user started the app, before any variable is dropped or set.
    std::vector<std::string> original_environment = processEnvironment();
    auto plan = planWindowsShell(descriptor, {environmentValue, storedApiKeyForPlan});
    if (!plan)
        return Unexpected{plan.error()};
    const InstanceClaim instance =
        plan->single_instance ? claimInstance(toWide(plan->application_id)) : InstanceClaim{};
    if (instance.role == InstanceRole::HandedOver)
        return 0;
    if (instance.role == InstanceRole::FirstSilent) {
        std::fprintf(stderr, "%s\n", std::string(kInstanceNotAnswering).c_str());
        return 1;
    }
    for (const std::string& notice : plan->notices)
        std::fprintf(stderr, "%s\n", notice.c_str());
    for (const std::string& variable : plan->dropped_variables)
        dropVariable(variable);

    if (plan->fixed_runtime_folder) {
        const std::wstring folder = exeFolder() + L"\\" + toWide(*plan->fixed_runtime_folder);
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
    }

    setProcessDpiAwareness();
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the thread's message queue

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return Unexpected{failedTo("COM could not be initialised", com)};

    auto loader = loadWebView2Loader();
    if (!loader)
        return Unexpected{loader.error()};

    auto data_folder = profileFolder(plan->profile_folder_name);
    if (!data_folder)
        return Unexpected{data_folder.error()};

    auto shell = std::make_unique<Shell>();
    shell->builder = builder;
    shell->plan = std::move(*plan);
    if (shell->plan.remember_view_state)
        shell->view = rememberedViewFrom(std::filesystem::path(*data_folder) /
                                         std::string(kViewStateFileName));
    followWindow(*shell);
    const RgbColor& background = shell->plan.background;
    auto window =
        createWindow(shell->plan.window, shell->plan.window_icon,
                     RGB(background.red, background.green, background.blue), &shell->window_events);
    if (!window)
        return Unexpected{window.error()};
    shell->window = *window;
    if (shell->plan.single_instance)
        markInstanceWindow(shell->window);
    if (auto api_key = setUpApiKey(*shell, std::move(original_environment)); !api_key)
        return Unexpected{api_key.error()};

    Shell& run = *shell;
    auto on_controller = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [&run](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            if (run.failed)
                return S_OK;
            if (FAILED(result) || !controller) {
                run.fail(failedTo("the WebView2 controller could not be created",
                                  FAILED(result) ? result : E_POINTER));
                return S_OK;
            }
            run.controller = ComRef<ICoreWebView2Controller>::share(controller);
            if (auto shown = showWebView(run); !shown)
                run.fail(shown.error());
            else
                run.started = true;
            return S_OK;
        });
    auto on_environment = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&run, on_controller](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (run.failed)
                return S_OK;
            if (FAILED(result) || !environment) {
                run.fail(environmentFailureText(FAILED(result) ? result : E_POINTER));
                return S_OK;
            }
            run.environment = ComRef<ICoreWebView2Environment>::share(environment);
            const HRESULT created =
                environment->CreateCoreWebView2Controller(run.window, on_controller.get());
            if (FAILED(created))
                run.fail(failedTo("the WebView2 controller could not be created", created));
            return S_OK;
        });
    auto created = createWebViewEnvironment(*loader, {*data_folder, shell->plan.browser_arguments},
                                            on_environment);
    if (!created)
        return Unexpected{created.error()};

    runMessageLoop(*shell);
    if (!shell->startup)
        return Unexpected{shell->startup.error()};
    // However the loop ended (the window closed, a quit message with whatever code anyone
    // posted), it is the app's ordinary end.
    return 0;
}

} // namespace tidewisp::windows
