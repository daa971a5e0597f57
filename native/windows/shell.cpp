// Start-up of the Windows shell in order: DPI awareness and message queue, COM, the WebView2
// loader, the user-data folder, the window, then the environment and controller, which
// WebView2 completes from the message loop. A failure anywhere before the first navigation
// is a start-up failure: the loop is stopped and its diagnostic returned.
#include "shell.h"

#include "com_object.h"
#include "dpi.h"
#include "environment_options.h"
#include "asset_scheme.h"
#include "webview2_loader.h"
#include "wide_text.h"

#include "url.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <optional>

namespace tidewisp::windows {
namespace {

using namespace webview2;

struct ShellRun {
    const WebViewShellSettings* settings = nullptr;
    HWND window = nullptr;
    ComRef<ICoreWebView2Environment> environment;
    ComRef<ICoreWebView2Controller> controller;
    ComRef<ICoreWebView2> web_view;
    std::optional<std::string> failure;
    HostWindowEvents window_events;

    void fail(std::string diagnostic) {
        if (failure)
            return;
        failure = std::move(diagnostic);
        if (window)
            DestroyWindow(window); // its WM_DESTROY stops the loop
        else
            PostQuitMessage(0);
    }
};

std::string failedTo(const char* what, HRESULT result) {
    return std::string(what) + " (" + hresultText(result) + ")";
}

std::optional<std::wstring> userDataFolder(const std::wstring& name, std::string& error) {
    wchar_t* local_app_data = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_app_data);
    if (FAILED(result) || !local_app_data) {
        if (local_app_data)
            CoTaskMemFree(local_app_data);
        error = failedTo("the local application-data folder is unknown", result);
        return std::nullopt;
    }
    std::wstring folder = local_app_data;
    CoTaskMemFree(local_app_data);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + name;
}

// Everything after the controller exists; returns the first failure.
std::optional<std::string> prepareWebView(ShellRun& run) {
    const WebViewShellSettings& settings = *run.settings;
    HRESULT result = run.controller->get_CoreWebView2(run.web_view.put());
    if (FAILED(result) || !run.web_view)
        return failedTo("the web view could not be reached", result);

    RECT client{};
    GetClientRect(run.window, &client);
    run.controller->put_Bounds(client);
    if (GetFocus() == run.window)
        run.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);

    const std::wstring filter = toWide(settings.origin.substr(0, settings.origin.find("://") + 3)) +
                                toWide(std::string(kAppScheme)) + L".*";
    result = run.web_view->AddWebResourceRequestedFilter(filter.c_str(),
                                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result))
        return failedTo("the asset protocol could not be registered", result);

    EventRegistrationToken token{};
    auto on_request = makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
        [&run](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* event) -> HRESULT {
            if (!event || !run.environment)
                return E_FAIL;
            return answerWebResourceRequest(run.settings->protocol, *run.environment, *event);
        });
    result = run.web_view->add_WebResourceRequested(on_request.get(), &token);
    if (FAILED(result))
        return failedTo("the asset protocol could not be registered", result);

    // The page leaves the application origin neither in place nor in a new window.
    auto on_navigation = makeHandler<ICoreWebView2NavigationStartingEventHandler>(
        [&run](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            wchar_t* uri = nullptr;
            const std::string target =
                SUCCEEDED(event->get_Uri(&uri)) ? takeCoTaskString(uri) : std::string{};
            if (!isUrlOfOrigin(target, run.settings->origin))
                event->put_Cancel(TRUE);
            return S_OK;
        });
    result = run.web_view->add_NavigationStarting(on_navigation.get(), &token);
    if (FAILED(result))
        return failedTo("navigation could not be guarded", result);

    auto on_new_window = makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            event->put_Handled(TRUE); // handled without a window: none opens
            return S_OK;
        });
    result = run.web_view->add_NewWindowRequested(on_new_window.get(), &token);
    if (FAILED(result))
        return failedTo("new windows could not be refused", result);

    if (!settings.document_created_script.empty()) {
        result = run.web_view->AddScriptToExecuteOnDocumentCreated(
            settings.document_created_script.c_str(), nullptr);
        if (FAILED(result))
            return failedTo("the page start-up script could not be added", result);
    }

    result = run.web_view->Navigate(toWide(settings.start_url).c_str());
    if (FAILED(result))
        return failedTo("the start page could not be opened", result);
    return std::nullopt;
}

} // namespace

std::string runWebViewShell(const WebViewShellSettings& settings) {
    setProcessDpiAwareness();
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the thread's message queue

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return failedTo("COM could not be initialised", com);

    auto loader = loadWebView2Loader();
    if (!loader)
        return loader.error();

    std::string error;
    const std::optional<std::wstring> data_folder =
        userDataFolder(settings.data_folder_name, error);
    if (!data_folder)
        return error;

    // Lives until the process ends: handlers and the window procedure refer to it.
    static ShellRun run;
    run.settings = &settings;
    run.window_events.resized = [](RECT client) {
        if (run.controller)
            run.controller->put_Bounds(client);
    };
    run.window_events.moved = [] {
        if (run.controller)
            run.controller->NotifyParentWindowPositionChanged();
    };
    run.window_events.focused = [] {
        if (run.controller)
            run.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    run.window_events.destroyed = [] {
        if (run.controller)
            run.controller->Close();
    };
    const std::optional<HWND> window = createHostWindow(settings.window, &run.window_events, error);
    if (!window)
        return error;
    run.window = *window;

    EnvironmentOptionsValues option_values;
    option_values.additional_browser_arguments = settings.additional_browser_arguments;
    option_values.language = userDefaultUiLocaleName();
    const auto options = makeEnvironmentOptions(std::move(option_values));

    auto on_controller = makeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
            if (run.failure)
                return S_OK;
            if (FAILED(result) || !controller) {
                run.fail(failedTo("the WebView2 controller could not be created",
                                  FAILED(result) ? result : E_POINTER));
                return S_OK;
            }
            run.controller = ComRef<ICoreWebView2Controller>::share(controller);
            if (auto failure = prepareWebView(run))
                run.fail(std::move(*failure));
            return S_OK;
        });
    auto on_environment = makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [on_controller](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (run.failure)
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
    const HRESULT created = loader->create_environment_with_options(
        nullptr, data_folder->c_str(), options.get(), on_environment.get());
    if (FAILED(created)) {
        DestroyWindow(run.window);
        return environmentFailureText(created);
    }

    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (run.failure)
        return *run.failure;
    ExitProcess(0);
}

} // namespace tidewisp::windows
