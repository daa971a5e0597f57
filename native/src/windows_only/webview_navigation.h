// What the WebView2 shell does with a navigation as it starts: pages stay on the application
// origin, and one reserved address carries the page's only message to the shell. WebKitGTK
// pages have a message handler for it; on WebView2 the page navigates to the address
// (web/scripts/key-offer.js) and the shell cancels that navigation, so nothing loads.
#pragma once

#include <string_view>

namespace tidewisp {

// "A prompt went out without a key": reserved under .invalid, which never resolves, so a
// navigation the shell failed to recognise would still be cancelled as one off the origin.
inline constexpr std::string_view kApiKeyOfferAddress =
    "https://shell.tidewisp.invalid/offer-api-key";

enum class NavigationVerdict {
    Allow,       // a page of the origin
    Refuse,      // cancelled, nothing else happens
    OfferApiKey, // cancelled; the page asks the shell to offer its key dialog
};

struct StartingNavigation {
    std::string_view target;       // where it goes, as the runtime reports it
    std::string_view current_page; // the top document's address ("" when unknown)
    bool top_level = true;         // false for a frame's navigation
    bool redirected = false;
};

// The offer counts only when it is the exact address, asked by the top document of the origin
// and not reached by a redirect.
NavigationVerdict judgeNavigation(const StartingNavigation& navigation, std::string_view origin);

} // namespace tidewisp
