// The stream WebView2 reads an answer's body from: a memory stream (HGLOBAL) that holds the
// whole body before the response is handed over.
#pragma once

#include "com_object.h"

#include "protocol/asset_protocol.h"

namespace tidewisp::windows {

// A stream holding exactly `body`, positioned at its start; none for an empty body or when
// memory cannot hold it all.
ComRef<IStream> assetStreamOver(const AssetBody& body);

} // namespace tidewisp::windows
