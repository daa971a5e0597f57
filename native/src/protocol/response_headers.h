// The headers a web view receives with an asset answer, and the text form WebView2 takes.
#pragma once

#include "protocol/asset_protocol.h"

#include <string>

namespace tidewisp {

// "content-type" first, then each of the response's headers with its name in lower case. A
// header whose value holds anything but visible ASCII, space and tab is left out: neither
// engine can carry it faithfully, and a line break would forge further headers.
HeaderList webViewHeaders(const AssetResponse& response);

// "{name}: {value}\n" for each header, in order: the header text of WebView2's
// CreateWebResourceResponse.
std::string headerLines(const HeaderList& headers);

} // namespace tidewisp
