// Carries WebKit's requests for the application scheme to the asset protocol and its answers
// back to WebKit.
#pragma once

#include "protocol/asset_protocol.h"

#include <webkit2/webkit2.h>

namespace tidewisp {

// Registers the scheme on the context, marked secure and CORS-enabled. `protocol` must outlive
// the context.
void registerAssetScheme(WebKitWebContext* context, const AssetProtocol& protocol);

} // namespace tidewisp
