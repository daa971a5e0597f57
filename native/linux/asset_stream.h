// The stream WebKit reads an answer's body from. Stored files are read straight from the
// executable's read-only data, nothing copied or allocated up front; a decoded body moves in,
// and a body still decoding goes on as it is read.
#pragma once

#include "protocol/asset_protocol.h"

#include <gio/gio.h>

namespace tidewisp {

// A new stream (full reference) over `body`.
GInputStream* assetStreamOver(AssetBody body);

} // namespace tidewisp
