// The application's own asset bundle, generated at build time from the front end's out/ folder.
#pragma once

#include "bundle/asset_bundle.h"

namespace tidewisp {

const AssetBundle& embeddedAssetBundle();

} // namespace tidewisp
