// The WebKit side of the asset protocol: request URI in, WebKitURISchemeResponse out.
#include "asset_scheme.h"

#include "reason_phrase.h"
#include "response_headers.h"
#include "startup_trace.h"

#include <cstdint>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tidewisp {
namespace {

using Body = std::vector<std::uint8_t>;

void collectHeader(const char* name, const char* value, gpointer headers) {
    static_cast<HeaderList*>(headers)->emplace_back(name, value);
}

// The list is already fit for a web view (webViewHeaders): each entry goes in as it stands.
SoupMessageHeaders* soupHeadersFrom(const HeaderList& headers) {
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    }
    return soup_headers;
}

// Streams this large (the music) are read whole for each answer and then not again for minutes.
constexpr std::size_t kLargeStream = 1024 * 1024;

// Drops the executable's pages that hold the large streams from this process's memory: they
// are clean and read-only, so the next read maps them again from the page cache.
void releaseLargeStreams(const AssetBundle& bundle) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (const AssetEntry& entry : bundle.entries) {
        if (entry.data.size() < kLargeStream) {
            continue;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(entry.data.data());
        const std::uintptr_t first = (begin + page - 1) / page * page;
        const std::uintptr_t last = (begin + entry.data.size()) / page * page;
        if (last > first) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        }
    }
}

void answerAssetRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto& protocol = *static_cast<const AssetProtocol*>(data);

    AssetRequest asset_request;
    asset_request.uri = webkit_uri_scheme_request_get_uri(request);
    const std::string_view traced_path = webkit_uri_scheme_request_get_path(request);
    traceMilestone("asset-request", traced_path);
    if (const char* method = webkit_uri_scheme_request_get_http_method(request)) {
        asset_request.method = method;
    }
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(headers, collectHeader, &asset_request.headers);
    }

    auto served = serveAsset(protocol, asset_request);
    if (!served) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for \"%s\"",
                                    served.error().path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        traceMilestone("asset-answered", traced_path);
        return;
    }
    AssetResponse& response = *served;

    if (response.body.size() >= kLargeStream) {
        releaseLargeStreams(*protocol.bundle);
    }
    // The body moves into the GBytes, which frees it when WebKit is done: no further copy.
    auto* body = new Body(std::move(response.body));
    const auto body_size = static_cast<gint64>(body->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer owned) { delete static_cast<Body*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);

    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, body_size);
    g_object_unref(stream);
    const std::string reason(reasonPhraseFor(response.status));
    webkit_uri_scheme_response_set_status(answer, response.status, reason.c_str());
    // The type must also be among the headers, or page scripts never see it.
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, soupHeadersFrom(webViewHeaders(response)));
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    traceMilestone("asset-answered", traced_path);
}

} // namespace

void registerAssetScheme(WebKitWebContext* context, const AssetProtocol& protocol) {
    const std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answerAssetRequest,
                                           const_cast<AssetProtocol*>(&protocol), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace tidewisp
