// What happens when the web view's page process ends while the app runs: the home page is
// loaded again and one line goes to standard error. Ends that follow each other quickly wait
// longer and longer before the reload, so a page that kills its process at once cannot spin.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

struct WebProcessRecovery {
    std::optional<std::chrono::steady_clock::time_point> last_end;
    int quick_ends = 0; // ends within kQuickSuccession of the one before
};

inline constexpr std::chrono::seconds kQuickSuccession{60};
inline constexpr std::chrono::milliseconds kLongestReloadDelay{30000};

// Records an end at `now` and returns how long to wait before reloading the home page.
std::chrono::milliseconds reloadDelayAfterEnd(WebProcessRecovery& recovery,
                                              std::chrono::steady_clock::time_point now);

// The one line written for an end; `reason` is short ("crashed", "ran out of memory").
std::string webProcessEndedLine(std::string_view reason);

} // namespace tidewisp
