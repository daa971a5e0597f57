// Copies a WebView2 request into the core's request record, asks the asset protocol, and
// turns its answer into a WebView2 response over asset_stream.h's stream.
#include "asset_scheme.h"

#include "asset_stream.h"
#include "com_object.h"
#include "protocol/reason_phrase.h"
#include "protocol/response_headers.h"
#include "wide_text.h"
#include "windows_only/webview_url.h"

#include <optional>

namespace tidewisp::windows {
namespace {

using webview2::ICoreWebView2HttpHeadersCollectionIterator;
using webview2::ICoreWebView2HttpRequestHeaders;
using webview2::ICoreWebView2WebResourceRequest;
using webview2::ICoreWebView2WebResourceResponse;

// The request body, read in pieces of 1024 bytes; nothing when the stream fails.
std::optional<std::vector<std::uint8_t>> readBody(IStream* content) {
    std::vector<std::uint8_t> body;
    // A request without a body stream counts as an empty body, not as a failure. Only a failed
    // Read gives nothing, so the caller can tell the two apart.
    if (!content)
        return body;
    std::uint8_t piece[1024];
    for (;;) {
        ULONG read = 0;
        const HRESULT result = content->Read(piece, sizeof piece, &read);
        if (FAILED(result))
            return std::nullopt;
        // The bytes are added before the end test because the last Read may return S_FALSE
        // together with a short piece. A body of 1500 bytes comes as 1024 and then 476; if that
        // second Read still says S_OK, one more Read of 0 bytes ends the loop.
        body.insert(body.end(), piece, piece + read);
        if (result == S_FALSE || read == 0)
            return body;
    }
}

// Keeps the iterator's order, and a name that occurs twice stays as two entries. Any failing step
// drops the whole list, so a half-read set of headers is not taken for the full one.
std::optional<HeaderList> readHeaders(ICoreWebView2HttpRequestHeaders* headers) {
    HeaderList list;
    if (!headers)
        return list;
    ComRef<ICoreWebView2HttpHeadersCollectionIterator> iterator;
    if (FAILED(headers->GetIterator(iterator.put())) || !iterator)
        return std::nullopt;
    BOOL has_current = FALSE;
    if (FAILED(iterator->get_HasCurrentHeader(&has_current)))
        return std::nullopt;
    // The iterator starts on the first header, so the loop reads before it moves. MoveNext
    // overwrites has_current and thereby ends the loop; a request without headers never enters it.
    while (has_current) {
        wchar_t* name = nullptr;
        wchar_t* value = nullptr;
        if (FAILED(iterator->GetCurrentHeader(&name, &value)))
            return std::nullopt;
        std::string name_text = takeCoTaskString(name);
        list.emplace_back(std::move(name_text), takeCoTaskString(value));
        if (FAILED(iterator->MoveNext(&has_current)))
            return std::nullopt;
    }
    return list;
}

// `uri` is the already translated internal address, which is why the request's own URI is not read
// here. Method, headers and body are copied into the record, so serving it needs nothing more from
// the WebView2 object.
std::optional<AssetRequest> copyRequest(ICoreWebView2WebResourceRequest& request, std::string uri) {
    AssetRequest copy;
    copy.uri = std::move(uri);

    wchar_t* method = nullptr;
    if (FAILED(request.get_Method(&method)))
        return std::nullopt;
    copy.method = takeCoTaskString(method);

    ComRef<ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request.get_Headers(headers.put())))
        return std::nullopt;
    auto header_list = readHeaders(headers.get());
    if (!header_list)
        return std::nullopt;
    copy.headers = std::move(*header_list);

    ComRef<IStream> content;
    if (FAILED(request.get_Content(content.put())))
        return std::nullopt;
    auto body = readBody(content.get());
    if (!body)
        return std::nullopt;
    copy.body = std::move(*body);
    return copy;
}

} // namespace

HRESULT answerWebResourceRequest(const AssetProtocol& protocol, bool plain_http_origin,
                                 webview2::ICoreWebView2Environment& environment,
                                 webview2::ICoreWebView2WebResourceRequestedEventArgs& event) {
    ComRef<ICoreWebView2WebResourceRequest> request;
    if (FAILED(event.get_Request(request.put())) || !request)
        return E_FAIL;
    wchar_t* url = nullptr;
    if (FAILED(request->get_Uri(&url)))
        return E_FAIL;
    const std::string url_text = takeCoTaskString(url);

    const std::optional<std::string> internal_uri =
        internalUriFromWebViewUrl(url_text, kAppScheme, plain_http_origin);
    // This test comes before the copy, so a request for another address does not have its headers
    // or body stream read.
    if (!internal_uri)
        return S_OK;

    const std::optional<AssetRequest> asset_request = copyRequest(*request, *internal_uri);
    if (!asset_request)
        return E_FAIL;

    const auto served = serveAsset(protocol, *asset_request);
    if (!served)
        return E_FAIL;
    const AssetResponse& response = *served;

    const ComRef<IStream> stream = assetStreamOver(response.body);
    // The wide texts are kept in named locals because the c_str() pointers passed below must stay
    // valid for the whole call.
    const std::wstring reason = toWide(reasonPhraseFor(response.status));
    const std::wstring headers = toWide(headerLines(webViewHeaders(response)));
    ComRef<ICoreWebView2WebResourceResponse> answer;
    if (FAILED(environment.CreateWebResourceResponse(stream.get(), response.status, reason.c_str(),
                                                     headers.c_str(), answer.put())) ||
        !answer) {
        return E_FAIL;
    }
    // The event takes its own reference to the response, so `answer` may release its one on
    // return.
    return event.put_Response(answer.get());
}

} // namespace tidewisp::windows
