// The mutex is named per user (their SID) in the session's namespace, so that another user's
// Tidewisp, started with runas, stays apart. The running window is found by a window property
// rather than by class, since automation runs open windows of the same class beside it.
#include "single_instance.h"

#include "app/shell_plan.h"

#include <sddl.h>

#include <string>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kWindowProperty[] = L"Tidewisp.InstanceWindow";
constexpr wchar_t kRaiseMessageName[] = L"Tidewisp.RaiseInstanceWindow";
// How long a second start waits for the first one's window: the first may have only just begun.
constexpr DWORD kWindowWaitMs = 10'000;
constexpr DWORD kPollMs = 50;
constexpr UINT kRaiseTimeoutMs = kInstanceHandOverSeconds * 1000;

UINT raiseMessage() {
    static const UINT message = RegisterWindowMessageW(kRaiseMessageName);
    return message;
}

std::wstring userSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::wstring text;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return text;
}

BOOL CALLBACK findMarked(HWND window, LPARAM found) {
    if (!GetPropW(window, kWindowProperty))
        return TRUE;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId())
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND instanceWindow() {
    HWND found = nullptr;
    EnumWindows(findMarked, reinterpret_cast<LPARAM>(&found));
    return found;
}

// This process was started by the user, so it may hand the foreground on. False when the
// window's thread does not answer.
bool raise(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    AllowSetForegroundWindow(process);
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, raiseMessage(), 0, 0, SMTO_ABORTIFHUNG, kRaiseTimeoutMs,
                               &ignored) != 0;
}

} // namespace

InstanceLock::~InstanceLock() {
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

InstanceClaim claimInstance(std::wstring_view app_id) {
    std::wstring name = L"Local\\" + std::wstring(app_id) + L".instance";
    if (const std::wstring sid = userSid(); !sid.empty())
        name += L"." + sid;
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (!mutex)
        return {InstanceRole::First, InstanceLock()};
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return {InstanceRole::First, InstanceLock(mutex)};

    const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
    do {
        if (HWND window = instanceWindow()) {
            const bool answered = raise(window);
            CloseHandle(mutex);
            return {answered ? InstanceRole::HandedOver : InstanceRole::FirstSilent,
                    InstanceLock()};
        }
        // The first start ended (or failed) before showing a window: this one carries on.
        const DWORD waited = WaitForSingleObject(mutex, kPollMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return {InstanceRole::First, InstanceLock(mutex)};
    } while (GetTickCount64() < deadline);
    CloseHandle(mutex);
    return {InstanceRole::FirstSilent, InstanceLock()};
}

void markInstanceWindow(HWND window) {
    SetPropW(window, kWindowProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
}

void unmarkInstanceWindow(HWND window) {
    RemovePropW(window, kWindowProperty);
}

bool answerRaiseRequest(HWND window, UINT message) {
    if (message == 0 || message != raiseMessage())
        return false;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    else if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    // The key dialog, when it is open, rather than the window it keeps disabled.
    SetForegroundWindow(GetLastActivePopup(window));
    return true;
}

} // namespace tidewisp::windows
