// The reload rule after the page process ends.
#include "desktop/web_process_recovery.h"

#include <algorithm>

namespace tidewisp {

std::chrono::milliseconds reloadDelayAfterEnd(WebProcessRecovery& recovery,
                                              std::chrono::steady_clock::time_point now) {
    const bool quick = recovery.last_end && now - *recovery.last_end < kQuickSuccession;
    recovery.quick_ends = quick ? recovery.quick_ends + 1 : 0;
    recovery.last_end = now;
    if (recovery.quick_ends == 0) {
        return std::chrono::milliseconds{0};
    }
    // 1 s, 2 s, 4 s ... up to the longest delay.
    const int doublings = std::min(recovery.quick_ends - 1, 15);
    return std::min(std::chrono::milliseconds{1000} * (1 << doublings), kLongestReloadDelay);
}

std::string webProcessEndedLine(std::string_view reason) {
    std::string line = "the web view's page process ";
    line += reason;
    line += "; loading the home page again\n";
    return line;
}

} // namespace tidewisp
