// AddScriptToExecuteOnDocumentCreated names its script only in the completion handler, so a
// replacement given before that answer removes the older script when its id arrives.
#include "page_scripts.h"

#include "diagnostics.h"
#include "wide_text.h"

#include "app/settings_script.h"

namespace tidewisp::windows {
namespace {

using namespace webview2;

std::wstring originScoped(const std::string& origin, const std::string& script) {
    return toWide(originGuardedScript(origin, script));
}

} // namespace

Expected<void, std::string> setStartUpScript(PageScripts& scripts, const std::string& script) {
    if (!scripts.web_view)
        return Unexpected{std::string("the page start-up script has no web view yet")};
    if (!scripts.settings_id.empty()) {
        scripts.web_view->RemoveScriptToExecuteOnDocumentCreated(scripts.settings_id.c_str());
        scripts.settings_id.clear();
    }
    const std::uint64_t given = ++scripts.settings_at;
    PageScripts* owner = &scripts;
    auto added = makeHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [owner, given](HRESULT result, LPCWSTR id) -> HRESULT {
            if (FAILED(result) || !id)
                return S_OK;
            if (given == owner->settings_at)
                owner->settings_id = id;
            else // replaced while it was being added
                owner->web_view->RemoveScriptToExecuteOnDocumentCreated(id);
            return S_OK;
        });
    const HRESULT result = scripts.web_view->AddScriptToExecuteOnDocumentCreated(
        originScoped(scripts.origin, script).c_str(), added.get());
    if (FAILED(result))
        return Unexpected{failedTo("the page start-up script could not be added", result)};
    return {};
}

void runInPage(PageScripts& scripts, const std::string& script) {
    if (!scripts.web_view)
        return;
    // The result is the script's value, which the shell has no use for.
    auto done = makeHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
        [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
    scripts.web_view->ExecuteScript(originScoped(scripts.origin, script).c_str(), done.get());
}

} // namespace tidewisp::windows
