// Creates the web context and the web view with the application's policies.
#include "web_view.h"

#include "asset_scheme.h"
#include "base/url.h"
#include "desktop/spoken_notice.h"
#include "trace.h"

namespace tidewisp {
namespace {

// Builds the sandboxed web context and the web view that runs in it, then attaches callbacks to
// their signals. The context must exist first, as the view is constructed with it; the message
// listeners and the automation answer in turn need a finished view. The origin string stored on
// the view is shared: decidePolicy tests navigations against it, and showsOwnPage tests page
// messages against it before a listener's callback runs. Heap data handed to signals is owned by a
// closure or by the view, which deletes it.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
    const auto& origin = *static_cast<const std::string*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // Links, scripts and dropped files all arrive here; anything off the origin stays put.
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && isUrlOfOrigin(uri, origin)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE ends the signal's emission, so WebKit's default handling does not decide a second
        // time.
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    default:
        // Response decisions land here; FALSE leaves them to WebKit's default handler.
        return FALSE;
    }
}

// Returning null tells WebKit that no view was made, so a script's window.open gets no window.
GtkWidget* refuseNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

// Owned by the closure that serveAutomationWith connects on the context. The view is a plain
// pointer with no reference taken, so this struct does not keep it alive.
struct AutomationAnswer {
    WebKitWebView* view;
    SemanticVersion version;
};

// Hands out the existing view instead of creating one, so a second request gets the same view
// again. WebKit expects it to have been built with is-controlled-by-automation set, which
// createWebView takes from its options.
WebKitWebView* answerCreateWebView(WebKitAutomationSession*, gpointer data) {
    return static_cast<AutomationAnswer*>(data)->view;
}

void startAutomationSession(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const auto& answer = *static_cast<AutomationAnswer*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tidewisp");
    webkit_application_info_set_version(info, static_cast<guint64>(answer.version.major),
                                        static_cast<guint64>(answer.version.minor),
                                        static_cast<guint64>(answer.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session's handler borrows the same AutomationAnswer; it has no destroy function here, as
    // the closure on the context already deletes the struct.
    g_signal_connect(session, "create-web-view", G_CALLBACK(answerCreateWebView), data);
}

// WebKit asks for the extensions while a new web process initialises.
void traceWebProcessInit(WebKitWebContext*, gpointer) {
    trace("web-process-init");
}

constexpr const char* kAnnounceHandler = "tidewispAnnounce";
constexpr const char* kKeyOfferHandler = "tidewispOfferApiKey";

// Only the app's own pages may send the shell anything.
bool showsOwnPage(WebKitWebView* view) {
    // createWebView stores this string under the same key; a view without it, or one that has no
    // URI yet, fails the test below.
    const auto* origin =
        static_cast<const std::string*>(g_object_get_data(G_OBJECT(view), "tidewisp-origin"));
    const char* page = webkit_web_view_get_uri(view);
    return origin != nullptr && page != nullptr && isUrlOfOrigin(page, *origin);
}

struct AnnouncementListener {
    WebKitWebView* view;
    std::function<void(const std::string&)> speak;
};

void receiveAnnouncement(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto& listener = *static_cast<AnnouncementListener*>(data);
    // Only the app's own pages may speak, and only text.
    if (!showsOwnPage(listener.view)) {
        return;
    }
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Checked by type because jsc_value_to_string would turn numbers and objects into text as
    // well.
    if (!jsc_value_is_string(value)) {
        return;
    }
    gchar* text = jsc_value_to_string(value);
    const std::optional<std::string> spoken = spokenNoticeText(text != nullptr ? text : "");
    // The optional holds its own string, so the C copy can be freed before speaking.
    g_free(text);
    if (spoken) {
        listener.speak(*spoken);
    }
}

struct KeyOfferListener {
    WebKitWebView* view;
    std::function<void()> offer;
};

void receiveKeyOffer(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    const auto& listener = *static_cast<KeyOfferListener*>(data);
    if (showsOwnPage(listener.view)) {
        listener.offer(); // what the page sent is not read: the message means one thing
    }
}

} // namespace

WebKitWebContext* createWebContext(const AssetProtocol& protocol,
                                   const WebContextOptions& options) {
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", options.data_directory.c_str(), "base-cache-directory",
        options.cache_directory.c_str(), nullptr);
    if (options.without_proxy) {
        webkit_website_data_manager_set_network_proxy_settings(
            data_manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);

    // WebKit requires this before the first web process starts; a later call is a fatal error.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_automation_allowed(context, options.automation_allowed);
    // This model switches WebKit's caching off, which saves memory at the cost of loading
    // resources again.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Registered before a view can be made from this context, so the first load of an asset
    // address finds its handler.
    registerAssetScheme(context, protocol);
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(traceWebProcessInit),
                     nullptr);
    return context;
}

WebKitWebView* createWebView(WebKitWebContext* context, const WebViewOptions& options) {
    WebKitSettings* settings = webkit_settings_new_with_settings(
        // Workaround for WebKitGTK 2.50 (seen up to 2.50.6): with the page cache on, leaving a
        // page whose music plays can hang the web process. Turn it back on once a release goes
        // from the home page to "/about" and back without a hang (the end-to-end case "/about",
        // then "Home" ... does just that).
        "enable-page-cache", FALSE, "enable-developer-extras", FALSE,
        "javascript-can-open-windows-automatically", FALSE, nullptr);
    if (options.user_agent) {
        webkit_settings_set_user_agent(settings, options.user_agent->c_str());
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();

    // The default policy refuses autoplay with sound, and the home page's music needs it.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

    // The context, the content manager, the policies and the automation flag are construct-only
    // properties, so they have to be passed here and cannot be set on a finished view.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "user-content-manager",
        content, "website-policies", policies, "is-controlled-by-automation",
        options.controlled_by_automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(policies);

    // The origin string lives with the view.
    auto* origin = new std::string(options.origin);
    g_object_set_data_full(G_OBJECT(view), "tidewisp-origin", origin,
                           [](gpointer owned) { delete static_cast<std::string*>(owned); });
    // Borrows the string stored above, so it passes no destroy function: a second owner would
    // delete it twice.
    g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), origin);
    g_signal_connect(view, "create", G_CALLBACK(refuseNewWindow), nullptr);
    return view;
}

void listenForAnnouncements(WebKitWebView* view, std::function<void(const std::string&)> speak) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    // The detail after the two colons limits the handler to one message name, here
    // script-message-received::tidewispAnnounce, so key offers do not reach it.
    const std::string signal = std::string("script-message-received::") + kAnnounceHandler;
    g_signal_connect_data(
        content, signal.c_str(), G_CALLBACK(receiveAnnouncement),
        new AnnouncementListener{view, std::move(speak)},
        [](gpointer owned, GClosure*) { delete static_cast<AnnouncementListener*>(owned); },
        GConnectFlags{});
    // Registered after the handler is connected, so a message cannot arrive while nobody listens.
    webkit_user_content_manager_register_script_message_handler(content, kAnnounceHandler);
}

void listenForKeyOffers(WebKitWebView* view, std::function<void()> offer) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    const std::string signal = std::string("script-message-received::") + kKeyOfferHandler;
    // The closure owns the listener: when the content manager goes, GLib runs the lambda, which
    // frees it together with the moved callback.
    g_signal_connect_data(
        content, signal.c_str(), G_CALLBACK(receiveKeyOffer),
        new KeyOfferListener{view, std::move(offer)},
        [](gpointer owned, GClosure*) { delete static_cast<KeyOfferListener*>(owned); },
        GConnectFlags{});
    webkit_user_content_manager_register_script_message_handler(content, kKeyOfferHandler);
}

void serveAutomationWith(WebKitWebContext* context, WebKitWebView* view,
                         const SemanticVersion& version) {
    auto* answer = new AutomationAnswer{view, version};
    g_signal_connect_data(
        context, "automation-started", G_CALLBACK(startAutomationSession), answer,
        [](gpointer owned, GClosure*) { delete static_cast<AutomationAnswer*>(owned); },
        GConnectFlags{});
}

} // namespace tidewisp
