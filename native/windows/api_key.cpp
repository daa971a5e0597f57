// Runs the flow's effects with Win32, the Credential Manager and WinHTTP, and feeds their answers
// back as events, one at a time: an effect that closes the dialog reports DialogClosed while the
// queue is being worked through. The check runs on a worker thread and posts its answer to a
// message-only window; Forget's question and the dialog's openings wait for the message loop
// too, so no modal loop runs inside a web view event or inside the queue. A new key reaches the
// page as it is (its setter) and every later page (the replaced start-up script), so the
// conversation stays.
#include "api_key.h"

#include "api_key_check_request.h"
#include "api_key_store.h"
#include "diagnostics.h"
#include "wide_text.h"

#include "app/child_environment.h"
#include "app/settings_script.h"

#include <shellapi.h>

#include <memory>
#include <thread>

namespace tidewisp::windows {
namespace {

using namespace webview2;

constexpr wchar_t kAnswersClass[] = L"TidewispApiKeyAnswers";
constexpr UINT kApiKeyCheckAnswered = WM_APP + 1; // lParam: a KeyChecked* the window takes over
constexpr UINT kAskToForget = WM_APP + 2;
constexpr UINT kShowDialog = WM_APP + 3;

void dispatch(ApiKeyShell& shell, ApiKeyEvent event);

void focusPrompt(ApiKeyShell& shell) {
    if (!shell.controller || !shell.page)
        return;
    shell.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    runInPage(*shell.page, focusPromptScript());
}

void applyKey(ApiKeyShell& shell, const std::string& key) {
    if (!shell.page)
        return;
    setStartUpScript(*shell.page,
                     settingsScript(key, shell.plan->settings_base_url, shell.flow.model));
    runInPage(*shell.page, apiKeyUpdateScript(key));
}

// The browser starts with the user's environment, not the one the app made for its web view:
// the differences are undone around the call and put back after it. ShellExecuteExW starts the
// browser before it returns (no SEE_MASK_ASYNCOK), and only this thread starts programs.
// Variable names compare as Windows compares them, without case. False when nothing opened it.
bool openLink(const ApiKeyShell& shell, const std::string& uri) {
    auto apply = [](const std::vector<EnvironmentChange>& list) {
        for (const EnvironmentChange& change : list)
            SetEnvironmentVariableW(toWide(change.name).c_str(),
                                    change.value ? toWide(*change.value).c_str() : nullptr);
    };
    const std::vector<std::string> app_environment = processEnvironment();
    apply(environmentForPrograms(shell.original_environment, app_environment,
                                 shell.plan->dropped_variables, NameCase::Ignored));
    const auto undo =
        environmentForPrograms(app_environment, processEnvironment(), {}, NameCase::Ignored);
    const std::wstring target = toWide(uri);
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOASYNC;
    execute.hwnd = shell.dialog ? apiKeyDialogWindow(*shell.dialog) : shell.window;
    execute.lpVerb = L"open";
    execute.lpFile = target.c_str();
    execute.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&execute);
    apply(undo);
    return opened;
}

SecretStoreAnswer answerOf(const Expected<void, SecretStoreAnswer>& done) {
    return done ? SecretStoreAnswer::Done : done.error();
}

void run(ApiKeyShell& shell, const ApiKeyEffect& effect) {
    const std::uint64_t request = effect.request;
    switch (effect.kind) {
    case ApiKeyEffectKind::LookUpStoredKey: {
        auto found = readStoredApiKey();
        dispatch(shell, found ? StoredKeyLookedUp{request, SecretStoreAnswer::Done, *found}
                              : StoredKeyLookedUp{request, found.error(), std::nullopt});
        break;
    }
    case ApiKeyEffectKind::CheckKey:
        std::thread([answers = shell.answers, request, key = effect.key,
                     url = apiKeyCheckUrl(shell.plan->service_base, shell.flow.model),
                     without_proxy = shell.plan->service_without_proxy] {
            auto answer =
                std::make_unique<KeyChecked>(request, sendApiKeyCheck(url, key, without_proxy));
            // Gone with the window: the answer goes with it.
            if (PostMessageW(answers, kApiKeyCheckAnswered, 0,
                             reinterpret_cast<LPARAM>(answer.get())))
                answer.release();
        }).detach();
        break;
    case ApiKeyEffectKind::StoreKey:
        dispatch(shell, KeyStored{request, answerOf(storeApiKey(effect.key))});
        break;
    case ApiKeyEffectKind::ForgetStoredKey:
        dispatch(shell, KeyForgotten{request, answerOf(forgetStoredApiKey())});
        break;
    case ApiKeyEffectKind::ApplyKey:
        applyKey(shell, effect.key);
        break;
    case ApiKeyEffectKind::AskToForget:
        shell.question = effect.text;
        PostMessageW(shell.answers, kAskToForget, 0, 0);
        break;
    case ApiKeyEffectKind::CloseDialog:
        if (shell.dialog)
            closeApiKeyDialog(*shell.dialog); // reports DialogClosed
        break;
    case ApiKeyEffectKind::OpenDialog:
        showApiKeyDialogLater(shell); // reports DialogOpened
        break;
    }
}

void dispatch(ApiKeyShell& shell, ApiKeyEvent event) {
    shell.pending.push_back(std::move(event));
    if (shell.dispatching)
        return;
    shell.dispatching = true;
    while (!shell.pending.empty()) {
        const ApiKeyEvent next = std::move(shell.pending.front());
        shell.pending.pop_front();
        for (const ApiKeyEffect& effect : advanceApiKeyFlow(shell.flow, next))
            run(shell, effect);
    }
    shell.dispatching = false;
    if (shell.dialog)
        showApiKeyDialogView(*shell.dialog, apiKeyDialogView(shell.flow));
}

void showDialog(ApiKeyShell& shell) {
    if (shell.dialog) {
        presentApiKeyDialog(*shell.dialog);
        return;
    }
    ApiKeyShell* owner = &shell;
    ApiKeyDialogHooks hooks;
    hooks.event = [owner](const ApiKeyEvent& event) {
        const bool closed = std::holds_alternative<DialogClosed>(event);
        if (closed)
            owner->dialog = nullptr;
        dispatch(*owner, event);
        if (closed)
            focusPrompt(*owner);
    };
    hooks.open_link = [owner](const std::string& uri) {
        if (!openLink(*owner, uri))
            dispatch(*owner, LinkNotOpened{});
    };
    shell.dialog = openApiKeyDialog(shell.window, std::move(hooks));
    if (shell.dialog)
        dispatch(shell, DialogOpened{});
}

LRESULT CALLBACK answersProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    auto* shell = reinterpret_cast<ApiKeyShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kApiKeyCheckAnswered: {
        std::unique_ptr<KeyChecked> answer(reinterpret_cast<KeyChecked*>(l_param));
        if (shell)
            dispatch(*shell, std::move(*answer));
        return 0;
    }
    case kAskToForget:
        if (shell) {
            // The dialog may be gone by now; then the flow takes the question as declined.
            const bool confirmed =
                shell->dialog && askToForget(*shell->dialog, std::exchange(shell->question, {}));
            dispatch(*shell, ForgetAnswered{confirmed});
        }
        return 0;
    case kShowDialog:
        if (shell && shell->window)
            showDialog(*shell);
        return 0;
    }
    return DefWindowProcW(window, message, w_param, l_param);
}

} // namespace

std::vector<std::string> processEnvironment() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return entries;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        entries.push_back(toUtf8(entry));
    FreeEnvironmentStringsW(block);
    return entries;
}

Expected<void, std::string> startApiKey(ApiKeyShell& shell) {
    WNDCLASSW answers_class{};
    answers_class.lpfnWndProc = answersProc;
    answers_class.hInstance = GetModuleHandleW(nullptr);
    answers_class.lpszClassName = kAnswersClass;
    RegisterClassW(&answers_class); // fails harmlessly when already registered
    shell.answers = CreateWindowExW(0, kAnswersClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    answers_class.hInstance, nullptr);
    if (!shell.answers)
        return Unexpected{failedTo("the key dialog's message window could not be created",
                                   HRESULT_FROM_WIN32(GetLastError()))};
    SetWindowLongPtrW(shell.answers, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
    return {};
}

Expected<void, std::string> followApiKey(ApiKeyShell& shell, ICoreWebView2& web_view) {
    ApiKeyShell* owner = &shell;
    auto on_loaded = makeHandler<ICoreWebView2NavigationCompletedEventHandler>(
        [owner](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* event) -> HRESULT {
            BOOL success = FALSE;
            if (!event || FAILED(event->get_IsSuccess(&success)) || !success)
                return S_OK;
            if (std::exchange(owner->offer_dialog, false))
                showApiKeyDialogLater(*owner);
            else if (!owner->dialog && owner->controller)
                owner->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT result = web_view.add_NavigationCompleted(on_loaded.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("page loads could not be followed", result)};
    return {};
}

void stopApiKey(ApiKeyShell& shell) {
    if (shell.dialog)
        closeApiKeyDialog(*shell.dialog);
    if (shell.answers) {
        SetWindowLongPtrW(shell.answers, GWLP_USERDATA, 0);
        DestroyWindow(std::exchange(shell.answers, nullptr));
    }
}

void promptSentWithoutKey(ApiKeyShell& shell) {
    dispatch(shell, PromptWithoutKey{});
}

void showApiKeyDialogLater(ApiKeyShell& shell) {
    PostMessageW(shell.answers, kShowDialog, 0, 0);
}

HWND apiKeyDialogWindow(const ApiKeyShell& shell) {
    return shell.dialog ? apiKeyDialogWindow(*shell.dialog) : nullptr;
}

} // namespace tidewisp::windows
