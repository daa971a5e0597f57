// The reserved address is compared as text: the runtime reports it as the page gave it, and any
// other spelling is a different navigation, refused.
#include "windows_only/webview_navigation.h"

#include "base/url.h"

namespace tidewisp {

NavigationVerdict judgeNavigation(const StartingNavigation& navigation, std::string_view origin) {
    if (navigation.target == kApiKeyOfferAddress) {
        const bool from_own_page = navigation.top_level && !navigation.redirected &&
                                   isUrlOfOrigin(navigation.current_page, origin);
        return from_own_page ? NavigationVerdict::OfferApiKey : NavigationVerdict::Refuse;
    }
    return isUrlOfOrigin(navigation.target, origin) ? NavigationVerdict::Allow
                                                    : NavigationVerdict::Refuse;
}

} // namespace tidewisp
