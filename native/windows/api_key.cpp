// The platform functions the key driver calls, with Win32, the Credential Manager and WinHTTP.
// The check runs on a worker thread and posts its answer to a message-only window; Forget's
// question and the dialog's openings wait for the message loop too, so no modal loop runs
// inside a web view event or inside the driver's queue.
#include "api_key.h"

#include "api_key_check_request.h"
#include "api_key_store.h"
#include "diagnostics.h"
#include "environment.h"
#include "wide_text.h"

#include <shellapi.h>

#include <memory>
#include <thread>

namespace tidewisp::windows {
namespace {

using namespace webview2;

// Window class of the message-only window whose handle is kept in shell.answers. The three
// messages below go to that window alone, and answersProc handles each of them.
constexpr wchar_t kAnswersClass[] = L"TidewispApiKeyAnswers";
constexpr UINT kApiKeyCheckAnswered = WM_APP + 1; // lParam: a CheckAnswer* the window takes over
constexpr UINT kAskToForget = WM_APP + 2;
constexpr UINT kShowDialog = WM_APP + 3;

// Travels from the worker thread to answersProc as a raw pointer in lParam. The request number is
// carried along unchanged so that the driver can tell which check is being answered.
struct CheckAnswer {
    std::uint64_t request = 0;
    ApiKeyCheckAnswer answer;
};

// Needs both the controller and the page and does nothing without either. The web view takes the
// keyboard focus first, then the script runs inside it.
void focusPage(ApiKeyShell& shell, const std::string& script) {
    if (!shell.controller || !shell.page)
        return;
    shell.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    runInPage(*shell.page, script);
}

// The browser starts with the user's environment, not the one the app made for its web view.
// ShellExecuteExW starts it before it returns (no SEE_MASK_ASYNCOK). False when nothing opened
// it.
bool openLink(const ApiKeyShell& shell, const std::string& uri) {
    // Kept in a local because execute.lpFile only points into it; it has to live until
    // ShellExecuteExW returns.
    const std::wstring target = toWide(uri);
    return startWithEnvironmentForPrograms(
        shell.original_environment, shell.dropped_variables, [&] {
            SHELLEXECUTEINFOW execute{};
            execute.cbSize = sizeof execute;
            execute.fMask = SEE_MASK_NOASYNC;
            // Any message the shell shows belongs to the key dialog while that is open, otherwise
            // to the main window.
            execute.hwnd = shell.dialog ? apiKeyDialogWindow(*shell.dialog) : shell.window;
            execute.lpVerb = L"open";
            execute.lpFile = target.c_str();
            execute.nShow = SW_SHOWNORMAL;
            return ShellExecuteExW(&execute) != FALSE;
        });
}

// Folds both outcomes of a store call into one value for the driver: success becomes Done, a
// failure passes its own answer through.
SecretStoreAnswer answerOf(const Expected<void, SecretStoreAnswer>& done) {
    return done ? SecretStoreAnswer::Done : done.error();
}

// Reached through kShowDialog, so it runs from the message loop. At most one dialog exists: a
// second request brings up the open one and feeds no further DialogOpened.
void openDialog(ApiKeyShell& shell) {
    if (shell.dialog) {
        presentApiKeyDialog(*shell.dialog);
        return;
    }
    ApiKeyShell* owner = &shell;
    ApiKeyDialogHooks hooks;
    hooks.event = [owner](const ApiKeyEvent& event) {
        // The pointer is cleared before the driver hears of the closing, so a show_view or
        // close_dialog it calls in response finds no dialog instead of a closed one.
        if (std::holds_alternative<DialogClosed>(event))
            owner->dialog = nullptr;
        feedApiKeyEvent(owner->driver, event);
    };
    hooks.open_key_page = [owner] {
        openApiKeyPage(owner->driver);
    };
    shell.dialog = openApiKeyDialog(shell.window, std::move(hooks));
    // Fed only once shell.dialog is set, because show_view drops a view that arrives while the
    // pointer is null.
    if (shell.dialog)
        feedApiKeyEvent(shell.driver, DialogOpened{});
}

// Each callback holds the address of the shell and reads its fields when called, not now. The
// shell must therefore stay at the same address for as long as the driver can call, and fields
// such as answers may be filled in later.
ApiKeyPlatform platformOf(ApiKeyShell& shell) {
    ApiKeyShell* owner = &shell;
    ApiKeyPlatform platform;
    platform.open_dialog = [owner] {
        PostMessageW(owner->answers, kShowDialog, 0, 0);
    };
    platform.show_view = [owner](const ApiKeyDialogView& view) {
        if (owner->dialog)
            showApiKeyDialogView(*owner->dialog, view);
    };
    platform.close_dialog = [owner] {
        if (owner->dialog)
            closeApiKeyDialog(*owner->dialog); // reports DialogClosed
    };
    platform.ask_to_forget = [owner](const std::string& question) {
        // The text waits in the shell because the posted message carries none; answersProc moves
        // it out when it asks.
        owner->question = question;
        PostMessageW(owner->answers, kAskToForget, 0, 0);
    };
    platform.open_link = [owner](const std::string& uri) {
        if (!openLink(*owner, uri))
            feedApiKeyEvent(owner->driver, LinkNotOpened{});
    };
    // Answers before it returns: the event is fed to the driver from inside the driver's own call.
    // The same holds for store_key and forget_stored_key. A failed lookup carries the store's
    // reason and no key.
    platform.look_up_stored_key = [owner](std::uint64_t request) {
        auto found = readStoredApiKey();
        feedApiKeyEvent(owner->driver,
                        found ? StoredKeyLookedUp{request, SecretStoreAnswer::Done, *found}
                              : StoredKeyLookedUp{request, found.error(), std::nullopt});
    };
    platform.store_key = [owner](std::uint64_t request, const std::string& key) {
        feedApiKeyEvent(owner->driver, KeyStored{request, answerOf(storeApiKey(key))});
    };
    platform.forget_stored_key = [owner](std::uint64_t request) {
        feedApiKeyEvent(owner->driver, KeyForgotten{request, answerOf(forgetStoredApiKey())});
    };
    platform.check_key = [owner](std::uint64_t request, const ApiKeyCheckRequest& check) {
        // The thread is detached and may outlive this call and the shell, so it copies the window
        // handle, the request number and the check, and never touches owner. Ownership of the
        // answer passes to the window only if the post succeeds; otherwise the unique_ptr frees it
        // here.
        std::thread([answers = owner->answers, request, check] {
            auto answer = std::make_unique<CheckAnswer>(request, fetchApiKeyCheckAnswer(check));
            // Gone with the window: the answer goes with it.
            if (PostMessageW(answers, kApiKeyCheckAnswered, 0,
                             reinterpret_cast<LPARAM>(answer.get())))
                answer.release();
        }).detach();
    };
    platform.set_start_up_script = [owner](const std::string& script) {
        if (owner->page)
            setStartUpScript(*owner->page, script);
    };
    platform.run_in_page = [owner](const std::string& script) {
        if (owner->page)
            runInPage(*owner->page, script);
    };
    platform.focus_page = [owner](const std::string& script) {
        focusPage(*owner, script);
    };
    return platform;
}

// Runs on the thread that created the window, which brings the worker's answer back to the
// driver's side. The shell is null during window creation and after stopApiKey, so each case tests
// it.
LRESULT CALLBACK answersProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    auto* shell = reinterpret_cast<ApiKeyShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kApiKeyCheckAnswered: {
        // Takes ownership before the shell is tested, so the answer is freed even when nobody is
        // left to receive it.
        std::unique_ptr<CheckAnswer> answer(reinterpret_cast<CheckAnswer*>(l_param));
        if (shell)
            apiKeyCheckAnswered(shell->driver, answer->request, answer->answer);
        return 0;
    }
    case kAskToForget:
        if (shell) {
            // The dialog may be gone by now; then the flow takes the question as declined.
            const bool confirmed =
                shell->dialog && askToForget(*shell->dialog, std::exchange(shell->question, {}));
            feedApiKeyEvent(shell->driver, ForgetAnswered{confirmed});
        }
        return 0;
    case kShowDialog:
        // The main window may have gone between the post and this message; then no dialog opens.
        if (shell && shell->window)
            openDialog(*shell);
        return 0;
    }
    return DefWindowProcW(window, message, w_param, l_param);
}

} // namespace

// Starts the driver, then creates the window that the posted callbacks need. On failure the error
// text is returned and shell.answers stays null.
Expected<void, std::string> startApiKey(ApiKeyShell& shell, const ShellPlan& plan) {
    shell.driver = startApiKeyDriver(plan, "Credential Manager", platformOf(shell));
    shell.dropped_variables = plan.dropped_variables;
    WNDCLASSW answers_class{};
    answers_class.lpfnWndProc = answersProc;
    answers_class.hInstance = GetModuleHandleW(nullptr);
    answers_class.lpszClassName = kAnswersClass;
    RegisterClassW(&answers_class); // fails harmlessly when already registered
    // HWND_MESSAGE makes it a message-only window: it is never visible and gets no broadcasts, but
    // posted messages reach it through the thread's message loop.
    shell.answers = CreateWindowExW(0, kAnswersClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    answers_class.hInstance, nullptr);
    if (!shell.answers)
        return Unexpected{failedTo("the key dialog's message window could not be created",
                                   HRESULT_FROM_WIN32(GetLastError()))};
    // Set after creation, so messages sent while the window is being created fall through to
    // DefWindowProcW with no shell.
    SetWindowLongPtrW(shell.answers, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
    return {};
}

// Reports each successful page load to the driver with the page's address. The registration token
// is not kept, so the handler stays for the life of the web view and the shell must outlast its
// events.
Expected<void, std::string> followApiKey(ApiKeyShell& shell, ICoreWebView2& web_view) {
    ApiKeyShell* owner = &shell;
    auto on_loaded = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [owner](ICoreWebView2* view, ICoreWebView2NavigationCompletedEventArgs* event) -> HRESULT {
            BOOL success = FALSE;
            // A failed or cancelled navigation is no loaded page, so the driver is not told; S_OK
            // is returned all the same.
            if (!view || !event || FAILED(event->get_IsSuccess(&success)) || !success)
                return S_OK;
            // get_Source allocates the string and leaves it to the caller to free, hence the
            // hand-over to takeCoTaskString.
            wchar_t* source = nullptr;
            if (SUCCEEDED(view->get_Source(&source)))
                apiKeyPageLoaded(owner->driver, takeCoTaskString(source));
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT result = web_view.add_NavigationCompleted(on_loaded.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("page loads could not be followed", result)};
    return {};
}

// The dialog closes first, while the driver can still post to the answers window. The shell
// pointer is then cleared before DestroyWindow, so messages sent during destruction cannot reach
// the shell. A second call finds both handles null and does nothing.
void stopApiKey(ApiKeyShell& shell) {
    if (shell.dialog)
        closeApiKeyDialog(*shell.dialog);
    if (shell.answers) {
        SetWindowLongPtrW(shell.answers, GWLP_USERDATA, 0);
        DestroyWindow(std::exchange(shell.answers, nullptr));
    }
}

// Null while no dialog is open, so callers must test the result.
HWND apiKeyDialogWindow(const ApiKeyShell& shell) {
    return shell.dialog ? apiKeyDialogWindow(*shell.dialog) : nullptr;
}

void promptSentWithoutKey(ApiKeyShell& shell) {
    feedApiKeyEvent(shell.driver, PromptWithoutKey{});
}

} // namespace tidewisp::windows
