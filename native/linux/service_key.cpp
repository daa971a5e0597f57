// A saved key reaches the page through its settings script: replaced for every later page, and
// applied at once by reloading when no prompt has been sent yet; otherwise the conversation is
// kept and the dialog says when the key applies.
#include "service_key.h"

#include "settings_script.h"
#include "web_view.h"

namespace tidewisp {
namespace {

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& state = *static_cast<ServiceKeyState*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        state.prompted = false; // a new document: the conversation starts afresh
    }
    if (event == WEBKIT_LOAD_FINISHED && state.offer_dialog) {
        const char* uri = webkit_web_view_get_uri(view);
        if (uri != nullptr && std::string(uri) == state.origin + "/") {
            state.offer_dialog = false;
            showKeyDialog(state.dialog);
        }
    }
}

void resourceLoadStarted(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request,
                         gpointer data) {
    auto& state = *static_cast<ServiceKeyState*>(data);
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string prefix = state.dialog.service_base + "/v1beta/";
    if (uri != nullptr && std::string_view(uri).starts_with(prefix)) {
        state.prompted = true;
    }
}

bool applyKey(ServiceKeyState& state, const std::string& key, std::string& when) {
    state.key = key;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(state.view);
    webkit_user_content_manager_remove_all_scripts(content);
    addOriginScopedScript(content, state.origin,
                          settingsScript(key, state.settings_base, state.dialog.model));
    if (!state.prompted) {
        webkit_web_view_reload(state.view);
        return true;
    }
    when = "This conversation stays as it is; Wrenna uses the new key from the next time "
           "Tidewisp starts or the chat page is opened again.";
    return false;
}

} // namespace

void followServiceKey(ServiceKeyState& state) {
    state.dialog.apply_key = [&state](const std::string& key, std::string& when) {
        return applyKey(state, key, when);
    };
    g_signal_connect(state.view, "load-changed", G_CALLBACK(loadChanged), &state);
    g_signal_connect(state.view, "resource-load-started", G_CALLBACK(resourceLoadStarted), &state);
}

} // namespace tidewisp
