// Which navigations the WebView2 shell lets through, and when one is the page's key offer.
#include "windows_only/webview_navigation.h"

#include <gtest/gtest.h>

namespace tidewisp {
namespace {

// Pins the verdict judgeNavigation gives on a navigation as it starts: allow it, refuse it, or
// take it as the page's offer of an API key. Most rows vary one part of an accepted offer, and the
// last ones try ordinary targets on and off the app's origin.
constexpr std::string_view kOrigin = "https://tidewisp.localhost";
// This address lies outside kOrigin, so a near miss such as one with "?x" added is refused like
// any other foreign address. The same path on the app's origin is an ordinary page and is allowed.
constexpr std::string_view kOffer = "https://shell.tidewisp.invalid/offer-api-key";
constexpr std::string_view kHome = "https://tidewisp.localhost/";

TEST(JudgeNavigation, TheOfferCountsOnlyExactlyAndFromTheAppsOwnTopDocument) {
    using enum NavigationVerdict;
    const struct {
        const char* label;
        // In order: the target, the current document, whether it is the top frame, and whether it
        // is a redirect. Rows that give only two values rely on the defaults true and false.
        StartingNavigation navigation;
        NavigationVerdict verdict;
    } cases[] = {
        {"the offer from the home page", {kOffer, kHome}, OfferApiKey},
        {"from another of the origin's pages",
         {kOffer, "https://tidewisp.localhost/about"},
         OfferApiKey},
        {"with a query", {"https://shell.tidewisp.invalid/offer-api-key?x", kHome}, Refuse},
        {"with a slash more", {"https://shell.tidewisp.invalid/offer-api-key/", kHome}, Refuse},
        {"upper case", {"https://SHELL.tidewisp.invalid/offer-api-key", kHome}, Refuse},
        {"on the origin", {"https://tidewisp.localhost/offer-api-key", kHome}, Allow},
        {"from a page of another origin", {kOffer, "https://example.com/"}, Refuse},
        {"from a look-alike origin", {kOffer, "https://tidewisp.localhost.example.com/"}, Refuse},
        {"while no page is known", {kOffer, ""}, Refuse},
        {"from a frame", {kOffer, kHome, false}, Refuse},
        {"by a redirect", {kOffer, kHome, true, true}, Refuse},
        {"a page of the origin", {"https://tidewisp.localhost/about", kHome}, Allow},
        {"a frame of the origin", {"https://tidewisp.localhost/about", kHome, false}, Allow},
        {"another origin", {"https://example.com/", kHome}, Refuse},
        {"plain http", {"http://tidewisp.localhost/", kHome}, Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeNavigation(c.navigation, kOrigin), c.verdict) << c.label;
}

} // namespace
} // namespace tidewisp
