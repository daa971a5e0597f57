// The web view's ProcessFailed event onto the shared reload rule.
#include "page_process.h"

#include "com_object.h"
#include "webview2_loader.h"
#include "wide_text.h"

#include "web_process_recovery.h"

#include <cstdio>
#include <memory>

namespace tidewisp::windows {
namespace {

using namespace webview2;

struct Recovery {
    ICoreWebView2* web_view = nullptr;
    std::wstring home_url;
    WebProcessRecovery state;
};

// One web view per process, so one pending reload: a thread timer carries no context.
Recovery* pending_recovery = nullptr;
UINT_PTR pending_timer = 0;

void CALLBACK reloadHome(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    pending_timer = 0;
    if (pending_recovery)
        pending_recovery->web_view->Navigate(pending_recovery->home_url.c_str());
}

void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

Expected<void, std::string> reloadAfterPageProcessEnds(ICoreWebView2& web_view,
                                                       std::string home_url) {
    auto recovery = std::make_shared<Recovery>();
    recovery->web_view = &web_view;
    recovery->home_url = toWide(home_url);
    auto on_failed = makeHandler<ICoreWebView2ProcessFailedEventHandler>(
        [recovery](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
            event->get_ProcessFailedKind(&kind);
            switch (kind) {
            case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
                writeLine("the web view's browser process ended; the window cannot go on\n");
                PostQuitMessage(0);
                return S_OK;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
                writeLine(webProcessEndedLine("ended"));
                break;
            case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
                writeLine(webProcessEndedLine("stopped responding"));
                break;
            default:
                return S_OK; // helper processes: the runtime starts them again itself
            }
            const auto delay =
                reloadDelayAfterEnd(recovery->state, std::chrono::steady_clock::now());
            pending_recovery = recovery.get();
            if (pending_timer != 0)
                KillTimer(nullptr, pending_timer);
            pending_timer = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), reloadHome);
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT result = web_view.add_ProcessFailed(on_failed.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("page process failures could not be watched", result)};
    return {};
}

} // namespace tidewisp::windows
