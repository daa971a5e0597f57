// One queue of events per window: the flow moves on by one event at a time, and each of its
// effects becomes a call of the shell with what it needs spelled out (the check's URL and
// headers, the page's scripts), so no shell builds any of it.
#include "app/api_key_driver.h"

#include "app/settings_script.h"
#include "base/url.h"

namespace tidewisp {
namespace {

// Called from the loop in feedApiKeyEvent, so a platform function that reports back at once only
// adds to the queue. `flow` is read as it stands after the whole event, not as it was when the
// effect was made.
void run(ApiKeyDriver& driver, const ApiKeyEffect& effect) {
    ApiKeyPlatform& platform = driver.platform;
    const ApiKeyFlow& flow = driver.flow;
    switch (effect.kind) {
    case ApiKeyEffectKind::LookUpStoredKey:
        platform.look_up_stored_key(effect.request);
        break;
    case ApiKeyEffectKind::CheckKey:
        if (auto request = apiKeyCheckRequest(driver.service_base, flow.model, effect.key,
                                              driver.service_without_proxy)) {
            platform.check_key(effect.request, *request);
        } else {
            // A key no header can carry still gets an answer, one without an HTTP status. The flow
            // would otherwise stay in its checking phase, which blocks Check, Save and Forget
            // until the dialog closes.
            apiKeyCheckAnswered(driver, effect.request,
                                {std::nullopt, "", std::string(kKeyUnfitForHeader)});
        }
        break;
    case ApiKeyEffectKind::StoreKey:
        platform.store_key(effect.request, effect.key);
        break;
    case ApiKeyEffectKind::ForgetStoredKey:
        platform.forget_stored_key(effect.request);
        break;
    case ApiKeyEffectKind::ApplyKey:
        // The page as it is gets the key through its setter, so the conversation stays; every
        // later document through the replaced start-up script.
        platform.set_start_up_script(
            settingsScript(effect.key, driver.settings_base_url, flow.model));
        platform.run_in_page(apiKeyUpdateScript(effect.key));
        break;
    case ApiKeyEffectKind::AskToForget:
        if (flow.dialog_open) {
            platform.ask_to_forget(effect.text);
        } else {
            // With no dialog to ask over, the question counts as cancelled. The answer is needed
            // to bring the flow out of ConfirmingForget; the running loop takes it from the queue
            // after this event's effects.
            driver.pending.push_back(ForgetAnswered{false});
        }
        break;
    case ApiKeyEffectKind::CloseDialog:
        if (flow.dialog_open) {
            platform.close_dialog();
        }
        break;
    case ApiKeyEffectKind::OpenDialog:
        platform.open_dialog();
        break;
    }
}

} // namespace

std::optional<ApiKeyCheckRequest> apiKeyCheckRequest(std::string_view service_base,
                                                     std::string_view model, std::string_view key,
                                                     bool without_proxy) {
    if (!apiKeyFitsHeader(key)) {
        return std::nullopt;
    }
    return ApiKeyCheckRequest{
        apiKeyCheckUrl(service_base, model),
        {{"x-goog-api-key", std::string(key)}, {"Accept", "application/json"}},
        without_proxy};
}

// Only fills in the state: no platform function is called here, and the first effects come with
// the first event fed in.
ApiKeyDriver startApiKeyDriver(const ShellPlan& plan, std::string store_name,
                               ApiKeyPlatform platform) {
    ApiKeyDriver driver;
    driver.flow = startApiKeyFlow(plan.api_key, plan.model, std::move(store_name));
    driver.platform = std::move(platform);
    driver.origin = plan.origin;
    driver.settings_base_url = plan.settings_base_url;
    driver.service_base = plan.service_base;
    driver.service_without_proxy = plan.service_without_proxy;
    driver.offer_at_load = plan.offer_api_key_dialog;
    return driver;
}

void feedApiKeyEvent(ApiKeyDriver& driver, ApiKeyEvent event) {
    driver.pending.push_back(std::move(event));
    // A call from inside an effect stops here and the outer loop takes its event later. If
    // check_key answers at once, KeyChecked waits until the effects of the press that asked for it
    // are done.
    if (driver.dispatching) {
        return;
    }
    driver.dispatching = true;
    while (!driver.pending.empty()) {
        const ApiKeyEvent next = std::move(driver.pending.front());
        driver.pending.pop_front();
        if (std::holds_alternative<DialogClosed>(next)) {
            driver.platform.focus_page(focusPromptScript());
        }
        // The flow has finished with the event and returned its full list before the first effect
        // runs, so nothing an effect reports can change that list.
        for (const ApiKeyEffect& effect : advanceApiKeyFlow(driver.flow, next)) {
            run(driver, effect);
        }
    }
    driver.dispatching = false;
    // Drawn once the queue is empty, so the view shows where the whole run of events ended, not
    // the states passed on the way.
    if (driver.flow.dialog_open) {
        driver.platform.show_view(apiKeyDialogView(driver.flow));
    }
}

void apiKeyCheckAnswered(ApiKeyDriver& driver, std::uint64_t request,
                         const ApiKeyCheckAnswer& answer) {
    feedApiKeyEvent(driver, KeyChecked{request, classifyApiKeyCheck(answer)});
}

void showApiKeyDialog(ApiKeyDriver& driver) {
    // The flow is not told here; it learns of a new dialog from the DialogOpened the shell answers
    // with.
    driver.platform.open_dialog();
}

void openApiKeyPage(ApiKeyDriver& driver) {
    driver.platform.open_link(std::string(kApiKeyPage));
}

void apiKeyPageLoaded(ApiKeyDriver& driver, std::string_view uri) {
    if (!isUrlOfOrigin(uri, driver.origin)) {
        return;
    }
    // The offer is used up by the first load that passes the origin test. A page of another origin
    // returns above and leaves it waiting.
    if (std::exchange(driver.offer_at_load, false)) {
        driver.platform.open_dialog();
    } else if (!driver.flow.dialog_open) {
        driver.platform.focus_page(focusPromptScript());
    }
}

} // namespace tidewisp
