// The web view side of the asset protocol: one WebResourceRequested event in, the bundle's
// answer set on the event (or E_FAIL when there is none).
#pragma once

#include "protocol/asset_protocol.h"
#include "webview2_api.h"

namespace tidewisp::windows {

// Requests whose URL does not belong to the application scheme (under http:// for a
// `plain_http_origin`, else https://) are left alone (S_OK, no answer). A request that cannot
// be copied, or that the bundle cannot answer, gives E_FAIL.
HRESULT answerWebResourceRequest(const AssetProtocol& protocol, bool plain_http_origin,
                                 webview2::ICoreWebView2Environment& environment,
                                 webview2::ICoreWebView2WebResourceRequestedEventArgs& event);

} // namespace tidewisp::windows
