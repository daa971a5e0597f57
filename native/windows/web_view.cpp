// Creates the web view's environment and sets up the web view with the application's policies.
#include "web_view.h"

#include "asset_scheme.h"
#include "diagnostics.h"
#include "environment_options.h"
#include "wide_text.h"

#include "protocol/asset_protocol.h"
#include "windows_only/webview_navigation.h"

namespace tidewisp::windows {

using namespace webview2;

// The code alone picks the sentence, so this serves both a failure returned at once and one that
// reaches a completion handler later.
std::string environmentFailureText(HRESULT result) {
    // ERROR_FILE_NOT_FOUND is 2, so this matches exactly 0x80070002; another failure, such as
    // 0x80070005, gets the general sentence built from its code.
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return std::string(kNoWebView2Runtime);
    return failedTo("the WebView2 environment could not be created", result);
}

// An empty result does not mean that the environment exists: `completed` must still check the
// error code it is given.
Expected<void, std::string> createWebViewEnvironment(
    const WebView2Loader& loader, const WebViewEnvironmentOptions& options,
    const ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>& completed) {
    // The values are moved into the options object below, so anything added to them has to be set
    // before that.
    EnvironmentOptionsValues values;
    values.additional_browser_arguments = toWide(options.browser_arguments);
    values.language = userDefaultUiLocaleName();
    const auto environment_options = makeEnvironmentOptions(std::move(values));
    // The null first argument names no browser folder, which asks for an installed runtime instead
    // of a fixed-version one.
    const HRESULT result = loader.create_environment_with_options(
        nullptr, options.data_folder.c_str(), environment_options.get(), completed.get());
    if (FAILED(result))
        return Unexpected{environmentFailureText(result)};
    return {};
}

// Call this before the first navigation, since a handler added later does not hear a navigation
// that has already started. The first failing step returns at once and earlier steps are not
// undone, so after an error the web view is only partly set up.
Expected<void, std::string> setUpWebView(ICoreWebView2& web_view,
                                         const ComRef<ICoreWebView2Environment>& environment,
                                         const AssetProtocol& protocol,
                                         const WebViewOptions& options) {
    // As on Linux: no developer tools (they would show the key), no browser-made script
    // dialogs, no host objects.
    ComRef<ICoreWebView2Settings> settings;
    HRESULT result = web_view.get_Settings(settings.put());
    if (SUCCEEDED(result) && settings) {
        // A later switch is tried only if the one before succeeded, so `result` ends up holding
        // the first failure.
        result = settings->put_AreDevToolsEnabled(FALSE);
        if (SUCCEEDED(result))
            result = settings->put_AreDefaultScriptDialogsEnabled(FALSE);
        if (SUCCEEDED(result))
            result = settings->put_AreHostObjectsAllowed(FALSE);
    }
    // A call that succeeds but yields no object would put a success code into the message;
    // E_POINTER takes its place.
    if (FAILED(result) || !settings)
        return Unexpected{failedTo("the web view's settings could not be applied",
                                   FAILED(result) ? result : E_POINTER)};

    // WebResourceRequested is raised only for addresses that match a filter, so without this the
    // handler below would hear nothing.
    result = web_view.AddWebResourceRequestedFilter(toWide(options.web_resource_filter).c_str(),
                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result))
        return Unexpected{failedTo("the asset protocol could not be registered", result)};

    // The add_ calls below overwrite this one token and nobody keeps it, so the handlers stay
    // registered for the web view's life.
    EventRegistrationToken token{};
    // The environment is captured as a counted reference and the flag as a copy, because requests
    // arrive long after this function has returned.
    auto on_request = makeHandler<ICoreWebView2WebResourceRequestedEventHandler>(
        [&protocol, environment, plain_http_origin = options.plain_http_origin](
            ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* event) -> HRESULT {
            if (!event || !environment)
                return E_FAIL;
            return answerWebResourceRequest(protocol, plain_http_origin, *environment, *event);
        });
    result = web_view.add_WebResourceRequested(on_request.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("the asset protocol could not be registered", result)};

    // The page leaves the application origin neither in place nor in a new window. Frames follow
    // the same rule as the top document, and only the top document can send the key offer.
    auto guard = [&options](bool top_level) {
        // Origin and callback are copied into the handler, which outlives `options`; `top_level`
        // tells the two registrations apart.
        return makeHandler<ICoreWebView2NavigationStartingEventHandler>(
            [top_level, origin = options.origin, offer = options.offer_api_key](
                ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* event) -> HRESULT {
                if (!event)
                    return E_INVALIDARG;
                // The runtime allocates the string and leaves it to the receiver. If it cannot be
                // read, an empty address is judged instead.
                wchar_t* uri = nullptr;
                const std::string target =
                    SUCCEEDED(event->get_Uri(&uri)) ? takeCoTaskString(uri) : std::string{};
                // The source is still the document that is showing, so it tells which page the
                // navigation comes from.
                wchar_t* source = nullptr;
                const std::string page = sender && SUCCEEDED(sender->get_Source(&source))
                                             ? takeCoTaskString(source)
                                             : std::string{};
                BOOL redirected = FALSE;
                event->get_IsRedirected(&redirected);
                const NavigationVerdict verdict =
                    judgeNavigation({target, page, top_level, redirected != FALSE}, origin);
                // OfferApiKey is cancelled too: that navigation is only a signal from the page.
                if (verdict != NavigationVerdict::Allow)
                    event->put_Cancel(TRUE);
                // An empty std::function throws when called, hence the test.
                if (verdict == NavigationVerdict::OfferApiKey && offer)
                    offer();
                return S_OK;
            });
    };
    // The temporary reference from guard ends with this statement; the web view holds its own by
    // then.
    result = web_view.add_NavigationStarting(guard(true).get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("navigation could not be guarded", result)};
    result = web_view.add_FrameNavigationStarting(guard(false).get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("frame navigation could not be guarded", result)};

    auto on_new_window = makeHandler<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            event->put_Handled(TRUE); // handled without a window: none opens
            return S_OK;
        });
    result = web_view.add_NewWindowRequested(on_new_window.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("new windows could not be refused", result)};
    return {};
}

} // namespace tidewisp::windows
