// The platform functions the key driver calls, with GTK, libsecret and libsoup; their answers go
// back to the driver on the GTK main loop.
#include "api_key.h"

#include "api_key_check_request.h"
#include "api_key_store.h"
#include "environment.h"

namespace tidewisp {
namespace {

// The driver can ask for this while the window is being torn down; presenting it or running a
// script is pointless then, so the call does nothing.
void focusPage(ApiKeyShell& shell, const std::string& script) {
    if (gtk_widget_in_destruction(GTK_WIDGET(shell.window))) {
        return;
    }
    // The window comes forward and the web view takes the GTK focus before the script runs, so
    // focus the script sets inside the page receives the keystrokes.
    gtk_window_present(shell.window);
    gtk_widget_grab_focus(GTK_WIDGET(shell.page->view));
    runInPage(*shell.page, script);
}

// The browser starts with the user's environment, not the one the app made for its web view.
// When none starts, the dialog says so.
void openLink(ApiKeyShell& shell, const std::string& uri) {
    // This returns a new reference, which the unref at the end of the function gives back.
    GdkAppLaunchContext* context =
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(shell.window)));
    useEnvironmentForPrograms(G_APP_LAUNCH_CONTEXT(context), shell.original_environment,
                              shell.dropped_variables);
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Stays null on success, which g_clear_error accepts. Only a failed launch is reported
            // to the driver; a successful one sends no event.
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                feedApiKeyEvent(static_cast<ApiKeyShell*>(data)->driver, LinkNotOpened{});
            }
            g_clear_error(&error);
        },
        &shell);
    g_object_unref(context);
}

// Keeps to one dialog: a second request raises the open one and sends no second DialogOpened.
void openDialog(ApiKeyShell& shell) {
    if (shell.dialog != nullptr) {
        presentApiKeyDialog(*shell.dialog);
        return;
    }
    // The hooks run long after this function returns, so they keep the shell's address, and the
    // shell must not move or go away while the dialog is open.
    ApiKeyShell* owner = &shell;
    shell.dialog =
        openApiKeyDialog(shell.window, {[owner](const ApiKeyEvent& event) {
                                            // The pointer is cleared before the driver hears of
                                            // the closing. If the driver reacts by showing a view
                                            // or opening a dialog, it must not reach the destroyed
                                            // one.
                                            if (std::holds_alternative<DialogClosed>(event)) {
                                                owner->dialog = nullptr; // already gone
                                            }
                                            feedApiKeyEvent(owner->driver, event);
                                        },
                                        [owner] {
                                            openApiKeyPage(owner->driver);
                                        }});
    // Sent only once shell.dialog is set, so a view the driver shows in reply finds the dialog.
    feedApiKeyEvent(shell.driver, DialogOpened{});
}

// Folds a store call into one value: Done on success, otherwise the failure it carries.
SecretStoreAnswer answerOf(const Expected<void, SecretStoreFailure>& call) {
    return call ? SecretStoreAnswer::Done : call.error();
}

// Builds the driver's callbacks around the shell's address. They look up the driver, dialog and
// page through the shell at each call, because the callbacks exist before startApiKey has stored
// the driver and the dialog comes and goes.
ApiKeyPlatform platformOf(ApiKeyShell& shell) {
    ApiKeyShell* owner = &shell;
    ApiKeyPlatform platform;
    platform.open_dialog = [owner] {
        openDialog(*owner);
    };
    platform.show_view = [owner](const ApiKeyDialogView& view) {
        // A view that arrives after the dialog has closed is dropped.
        if (owner->dialog != nullptr) {
            showApiKeyDialogView(*owner->dialog, view);
        }
    };
    platform.close_dialog = [owner] {
        // Destroying the dialog runs its destroy handler at once, so DialogClosed reaches the
        // driver and owner->dialog is null before this callback returns.
        if (owner->dialog != nullptr) {
            closeApiKeyDialog(*owner->dialog); // reports DialogClosed
        }
    };
    platform.ask_to_forget = [owner](const std::string& question) {
        if (owner->dialog != nullptr) {
            askToForget(*owner->dialog, question);
        } else {
            // With no dialog to hang the question on, the answer is no, given before this callback
            // returns.
            feedApiKeyEvent(owner->driver, ForgetAnswered{false});
        }
    };
    platform.open_link = [owner](const std::string& uri) {
        openLink(*owner, uri);
    };
    // The request number goes out with the lookup and comes back in the event, so the driver can
    // tell which request an answer belongs to. Storing, forgetting and checking do the same.
    platform.look_up_stored_key = [owner](std::uint64_t request) {
        lookUpStoredApiKeyAsync(owner->app_id, [owner, request](ApiKeyLookup found) {
            feedApiKeyEvent(owner->driver,
                            found ? StoredKeyLookedUp{request, SecretStoreAnswer::Done, *found}
                                  : StoredKeyLookedUp{request, found.error(), std::nullopt});
        });
    };
    platform.store_key = [owner](std::uint64_t request, const std::string& key) {
        storeApiKey(owner->app_id, key, [owner, request](auto stored) {
            feedApiKeyEvent(owner->driver, KeyStored{request, answerOf(stored)});
        });
    };
    platform.forget_stored_key = [owner](std::uint64_t request) {
        forgetStoredApiKey(owner->app_id, [owner, request](auto forgotten) {
            feedApiKeyEvent(owner->driver, KeyForgotten{request, answerOf(forgotten)});
        });
    };
    // The answer goes to apiKeyCheckAnswered as raw status, body or transport error; nothing is
    // judged here.
    platform.check_key = [owner](std::uint64_t request, const ApiKeyCheckRequest& check) {
        fetchApiKeyCheckAnswer(check, [owner, request](const ApiKeyCheckAnswer& answer) {
            apiKeyCheckAnswered(owner->driver, request, answer);
        });
    };
    platform.set_start_up_script = [owner](const std::string& script) {
        setStartUpScript(*owner->page, script);
    };
    platform.run_in_page = [owner](const std::string& script) {
        runInPage(*owner->page, script);
    };
    platform.focus_page = [owner](const std::string& script) {
        focusPage(*owner, script);
    };
    return platform;
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    // WebKit also reports a finished load after an error, and the view may have no address yet,
    // hence the null check. The driver gets the address to know which page was loaded.
    if (event == WEBKIT_LOAD_FINISHED && uri != nullptr) {
        apiKeyPageLoaded(static_cast<ApiKeyShell*>(data)->driver, uri);
    }
}

} // namespace

// shell.page and its view must be set beforehand, since the signal is connected to that view.
void startApiKey(ApiKeyShell& shell, const ShellPlan& plan) {
    shell.driver = startApiKeyDriver(plan, "keyring", platformOf(shell));
    // Copied because openLink needs them long after the plan is used.
    shell.dropped_variables = plan.dropped_variables;
    // Connected after the driver is stored, so a load event does not meet an empty driver.
    g_signal_connect(shell.page->view, "load-changed", G_CALLBACK(loadChanged), &shell);
}

// Only passes the event on; a dialog, if the flow wants one, comes back through open_dialog.
void promptSentWithoutKey(ApiKeyShell& shell) {
    feedApiKeyEvent(shell.driver, PromptWithoutKey{});
}

} // namespace tidewisp
