// The web view's ProcessFailed event onto the shared reload rule. The reload waits on a timer of
// the window whose id is the watch itself, so a later end simply sets the timer again.
#include "page_process.h"

#include "com_object.h"
#include "diagnostics.h"

#include <cstdio>

namespace tidewisp::windows {
namespace {

using namespace webview2;

void CALLBACK reloadHome(HWND window, UINT, UINT_PTR timer, DWORD) {
    KillTimer(window, timer);
    const auto& watch = *reinterpret_cast<const PageProcessWatch*>(timer);
    watch.web_view->Navigate(watch.home_url.c_str());
}

void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

Expected<void, std::string> watchPageProcess(PageProcessWatch& watch) {
    PageProcessWatch* watched = &watch;
    auto on_failed = makeHandler<ICoreWebView2ProcessFailedEventHandler>(
        [watched](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            COREWEBVIEW2_PROCESS_FAILED_KIND kind =
                COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
            event->get_ProcessFailedKind(&kind);
            switch (kind) {
            case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
                watched->browser_process_ended(
                    "the web view's browser process ended; the window cannot go on");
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
                reloadDelayAfterEnd(watched->recovery, std::chrono::steady_clock::now());
            SetTimer(watched->window, reinterpret_cast<UINT_PTR>(watched),
                     static_cast<UINT>(delay.count()), reloadHome);
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT result = watch.web_view->add_ProcessFailed(on_failed.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("page process failures could not be watched", result)};
    return {};
}

} // namespace tidewisp::windows
