// Runs the key flow for a shell: feeds it events one at a time, carries out the effects it
// returns in order through the few platform functions the shell supplies, and shows the dialog
// after every step. It also decides, once for every shell, when the dialog offers itself (the
// first load of a page of the app) and when the page gets the keyboard focus back (a load with
// no dialog open, and the dialog's closing).
//
// Every function here runs on the shell's UI thread. A platform function may report back at once
// (inside the call) or later: an event that arrives while the queue is worked through waits its
// turn, so the flow never sees two events at once.
#pragma once

#include "app/api_key_check.h"
#include "app/api_key_flow.h"
#include "app/shell_plan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewisp {

// The key check as it goes over the wire: GET `url` with exactly these headers (the key in
// x-goog-api-key only, every value fit for a header), no redirects followed.
struct ApiKeyCheckRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    bool without_proxy = false; // the service is on this machine: no system proxy is asked

    bool operator==(const ApiKeyCheckRequest&) const = default;
};

// None when `key` cannot travel as a header value; nothing is sent then.
std::optional<ApiKeyCheckRequest> apiKeyCheckRequest(std::string_view service_base,
                                                     std::string_view model, std::string_view key,
                                                     bool without_proxy);

// What a shell does for the driver. Functions marked "answers" report back through
// feedApiKeyEvent (or apiKeyCheckAnswered) with the request number they were given.
struct ApiKeyPlatform {
    // Opens the dialog, or brings the open one to the front; a new one answers DialogOpened.
    std::function<void()> open_dialog;
    std::function<void(const ApiKeyDialogView&)> show_view; // the open dialog shows `view`
    std::function<void()> close_dialog;                     // answers DialogClosed
    // Asks `question` over the dialog with Forget and Cancel; answers ForgetAnswered.
    std::function<void(const std::string& question)> ask_to_forget;
    // Opens `uri` in the user's browser; answers LinkNotOpened when none opened it.
    std::function<void(const std::string& uri)> open_link;
    std::function<void(std::uint64_t request)> look_up_stored_key; // answers StoredKeyLookedUp
    std::function<void(std::uint64_t request, const std::string& key)> store_key; // KeyStored
    std::function<void(std::uint64_t request)> forget_stored_key; // answers KeyForgotten
    // Sends the check; answers apiKeyCheckAnswered with what came back.
    std::function<void(std::uint64_t request, const ApiKeyCheckRequest&)> check_key;
    // Puts `script` in place of the page's start-up script, from the next document on.
    std::function<void(const std::string& script)> set_start_up_script;
    // Runs `script` in the document as it is, when it is one of the app's.
    std::function<void(const std::string& script)> run_in_page;
    // Brings the window forward, gives the web view the keyboard focus and runs `script`;
    // nothing while the window is going away.
    std::function<void(const std::string& script)> focus_page;
};

struct ApiKeyDriver {
    ApiKeyFlow flow;
    ApiKeyPlatform platform;
    std::string origin; // loads of other pages change nothing
    std::string settings_base_url;
    std::string service_base;
    bool service_without_proxy = false;
    bool offer_at_load = false; // the next load of the app's page opens the dialog
    std::deque<ApiKeyEvent> pending;
    bool dispatching = false;
};

// `store_name` is what users call the secret store ("keyring", "Credential Manager").
ApiKeyDriver startApiKeyDriver(const ShellPlan& plan, std::string store_name,
                               ApiKeyPlatform platform);

// An event from the dialog or the answer to a request.
void feedApiKeyEvent(ApiKeyDriver& driver, ApiKeyEvent event);

// The check's HTTP answer (or why there was none), read through the core's classifier.
void apiKeyCheckAnswered(ApiKeyDriver& driver, std::uint64_t request,
                         const ApiKeyCheckAnswer& answer);

// "Gemini API key…" in the menu: opens the dialog or brings it forward.
void showApiKeyDialog(ApiKeyDriver& driver);

// The dialog's link to the page where keys are made.
void openApiKeyPage(ApiKeyDriver& driver);

// A document finished loading at `uri`.
void apiKeyPageLoaded(ApiKeyDriver& driver, std::string_view uri);

} // namespace tidewisp
