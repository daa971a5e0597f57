// WebView2 request URLs in the internal form the asset protocol reads. WebView2 serves a custom
// scheme only under an https (or http) origin, so the shell maps its URLs back.
#pragma once

#include "protocol/asset_protocol.h"

#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// Nothing unless the URL begins with "https://{scheme}." ("http://" for a plain-HTTP origin);
// otherwise every occurrence of that prefix becomes "{scheme}://".
// "https://tidewisp.localhost/about?x=1" -> "tidewisp://localhost/about?x=1".
std::optional<std::string> internalUriFromWebViewUrl(std::string_view url,
                                                     std::string_view scheme = kAppScheme,
                                                     bool plain_http_origin = false);

} // namespace tidewisp
