// The web view's termination signal onto the shared reload rule.
#include "page_process.h"

#include "desktop/web_process_recovery.h"

#include <cstdio>

namespace tidewisp {
namespace {

// Loads the home page again after the view's web process ends, unless the app ended it itself. The
// signal connection owns one heap record holding the view, the address, the delay rule's state and
// the waiting timer's id, and both callbacks work on it. The signal handler reports the end and
// arms a one-shot timer, whose callback does the load.
struct Recovery {
    WebKitWebView* view;
    std::string home_url;
    WebProcessRecovery state;
    guint pending = 0;
};

gboolean reloadHome(gpointer data) {
    auto& recovery = *static_cast<Recovery*>(data);
    // Returning G_SOURCE_REMOVE destroys this timer, so its id must not stay behind for a later
    // g_source_remove.
    recovery.pending = 0;
    webkit_web_view_load_uri(recovery.view, recovery.home_url.c_str());
    return G_SOURCE_REMOVE;
}

const char* reasonText(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "ran out of memory";
    default:
        return "ended";
    }
}

void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        return; // the app's own doing, at a close
    }
    auto& recovery = *static_cast<Recovery*>(data);
    const std::string line = webProcessEndedLine(reasonText(reason));
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    const auto delay = reloadDelayAfterEnd(recovery.state, std::chrono::steady_clock::now());
    // A further end during the wait replaces the timer, so at most one reload is pending.
    if (recovery.pending != 0) {
        g_source_remove(recovery.pending);
    }
    recovery.pending = g_timeout_add(static_cast<guint>(delay.count()), reloadHome, &recovery);
}

} // namespace

void reloadAfterPageProcessEnds(WebKitWebView* view, std::string home_url) {
    auto* recovery = new Recovery{view, std::move(home_url), {}, 0};
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(onTerminated), recovery,
        [](gpointer owned, GClosure*) {
            auto* recovery = static_cast<Recovery*>(owned);
            // A timer left running would call reloadHome with the deleted record.
            if (recovery->pending != 0) {
                g_source_remove(recovery->pending);
            }
            delete recovery;
        },
        GConnectFlags{});
}

void endPageProcessWithView(WebKitWebView* view) {
    g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         // The end is then reported as TERMINATED_BY_API, which onTerminated
                         // ignores, so closing schedules no reload.
                         webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(widget));
                     }),
                     nullptr);
}

} // namespace tidewisp
