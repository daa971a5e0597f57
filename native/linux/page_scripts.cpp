// WebKit scopes a user script by URL patterns, so the origin is checked before the page's own
// scripts run; the shell's only user script is the start-up one, which is why replacing it
// removes them all.
#include "page_scripts.h"

#include "base/url.h"

namespace tidewisp {

void setStartUpScript(PageScripts& scripts, const std::string& script) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(scripts.view);
    webkit_user_content_manager_remove_all_scripts(content);
    const std::string pattern = scripts.origin + "/*";
    const char* allow_list[] = {pattern.c_str(), nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
}

void runInPage(PageScripts& scripts, const std::string& script) {
    const char* page = webkit_web_view_get_uri(scripts.view);
    if (page == nullptr || !isUrlOfOrigin(page, scripts.origin)) {
        return;
    }
    // The result is the script's value, which the shell has no use for.
    webkit_web_view_evaluate_javascript(scripts.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

} // namespace tidewisp
