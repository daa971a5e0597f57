// Runs the flow's effects with GTK, libsecret and libsoup, and feeds their answers back as
// events, one at a time: an effect that closes the dialog reports DialogClosed while the queue is
// being worked through. A new key reaches the page as it is (its setter) and every later page
// (the replaced start-up script), so the conversation stays.
#include "api_key.h"

#include "api_key_check_request.h"
#include "api_key_store.h"
#include "app/child_environment.h"
#include "app/settings_script.h"
#include "web_view.h"

namespace tidewisp {
namespace {

void dispatch(ApiKeyShell& shell, ApiKeyEvent event);

void runScript(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void focusPrompt(ApiKeyShell& shell) {
    gtk_widget_grab_focus(GTK_WIDGET(shell.view));
    runScript(shell.view, focusPromptScript());
}

void applyKey(ApiKeyShell& shell, const std::string& key) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(shell.view);
    webkit_user_content_manager_remove_all_scripts(content);
    addOriginScopedScript(content, shell.plan->origin,
                          settingsScript(key, shell.plan->settings_base_url, shell.flow.model));
    runScript(shell.view, apiKeyUpdateScript(key));
}

// The browser starts with the user's environment, not the one the app made for its web view.
// When none starts, the dialog says so.
void openLink(ApiKeyShell& shell, const std::string& uri) {
    GdkAppLaunchContext* context =
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(shell.window)));
    gchar** current = g_get_environ();
    const std::vector<std::string> now(current, current + g_strv_length(current));
    g_strfreev(current);
    for (const EnvironmentChange& change :
         environmentForPrograms(shell.original_environment, now, shell.plan->dropped_variables)) {
        if (change.value) {
            g_app_launch_context_setenv(G_APP_LAUNCH_CONTEXT(context), change.name.c_str(),
                                        change.value->c_str());
        } else {
            g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(context), change.name.c_str());
        }
    }
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                dispatch(*static_cast<ApiKeyShell*>(data), LinkNotOpened{});
            }
            g_clear_error(&error);
        },
        &shell);
    g_object_unref(context);
}

SecretStoreAnswer answerOf(const Expected<void, SecretStoreFailure>& call) {
    return call ? SecretStoreAnswer::Done : call.error();
}

void run(ApiKeyShell& shell, const ApiKeyEffect& effect) {
    const std::uint64_t request = effect.request;
    ApiKeyShell* owner = &shell;
    switch (effect.kind) {
    case ApiKeyEffectKind::LookUpStoredKey:
        lookUpStoredApiKeyAsync(shell.app_id, [owner, request](ApiKeyLookup found) {
            dispatch(*owner, found ? StoredKeyLookedUp{request, SecretStoreAnswer::Done, *found}
                                   : StoredKeyLookedUp{request, found.error(), std::nullopt});
        });
        break;
    case ApiKeyEffectKind::CheckKey:
        sendApiKeyCheck(apiKeyCheckUrl(shell.plan->service_base, shell.flow.model), effect.key,
                        shell.plan->service_without_proxy,
                        [owner, request](ApiKeyCheckResult result) {
                            dispatch(*owner, KeyChecked{request, std::move(result)});
                        });
        break;
    case ApiKeyEffectKind::StoreKey:
        storeApiKey(shell.app_id, effect.key, [owner, request](auto stored) {
            dispatch(*owner, KeyStored{request, answerOf(stored)});
        });
        break;
    case ApiKeyEffectKind::ForgetStoredKey:
        forgetStoredApiKey(shell.app_id, [owner, request](auto forgotten) {
            dispatch(*owner, KeyForgotten{request, answerOf(forgotten)});
        });
        break;
    case ApiKeyEffectKind::ApplyKey:
        applyKey(shell, effect.key);
        break;
    case ApiKeyEffectKind::AskToForget:
        if (shell.dialog != nullptr) {
            askToForget(*shell.dialog, effect.text);
        } else {
            shell.pending.push_back(ForgetAnswered{false});
        }
        break;
    case ApiKeyEffectKind::CloseDialog:
        if (shell.dialog != nullptr) {
            closeApiKeyDialog(*shell.dialog);
        }
        break;
    case ApiKeyEffectKind::OpenDialog:
        showApiKeyDialog(shell); // reports DialogOpened
        break;
    }
}

void dispatch(ApiKeyShell& shell, ApiKeyEvent event) {
    shell.pending.push_back(std::move(event));
    if (shell.dispatching) {
        return;
    }
    shell.dispatching = true;
    while (!shell.pending.empty()) {
        const ApiKeyEvent next = std::move(shell.pending.front());
        shell.pending.pop_front();
        if (std::holds_alternative<DialogClosed>(next) &&
            !gtk_widget_in_destruction(GTK_WIDGET(shell.window))) {
            gtk_window_present(shell.window);
            focusPrompt(shell);
        }
        for (const ApiKeyEffect& effect : advanceApiKeyFlow(shell.flow, next)) {
            run(shell, effect);
        }
    }
    shell.dispatching = false;
    if (shell.dialog != nullptr) {
        showApiKeyDialogView(*shell.dialog, apiKeyDialogView(shell.flow));
    }
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& shell = *static_cast<ApiKeyShell*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (event != WEBKIT_LOAD_FINISHED || uri == nullptr ||
        std::string(uri) != shell.plan->origin + "/") {
        return;
    }
    if (shell.offer_dialog) {
        shell.offer_dialog = false;
        showApiKeyDialog(shell);
    } else if (shell.dialog == nullptr) {
        focusPrompt(shell);
    }
}

} // namespace

void followApiKey(ApiKeyShell& shell) {
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(loadChanged), &shell);
}

void promptSentWithoutKey(ApiKeyShell& shell) {
    dispatch(shell, PromptWithoutKey{});
}

void showApiKeyDialog(ApiKeyShell& shell) {
    if (shell.dialog != nullptr) {
        presentApiKeyDialog(*shell.dialog);
        return;
    }
    ApiKeyShell* owner = &shell;
    shell.dialog =
        openApiKeyDialog(shell.window, {[owner](const ApiKeyEvent& event) {
                                            if (std::holds_alternative<DialogClosed>(event)) {
                                                owner->dialog = nullptr; // already gone
                                            }
                                            dispatch(*owner, event);
                                        },
                                        [owner](const std::string& uri) {
                                            openLink(*owner, uri);
                                        }});
    dispatch(shell, DialogOpened{});
}

} // namespace tidewisp
