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

// Files this large (the music) are read once per answer and then not again for minutes.
constexpr std::size_t kLargeBody = 1024 * 1024;

// Drops a piece of the executable's read-only data from this process's memory once WebKit has
// read it: the pages are clean, so a later answer maps them again from the page cache.
void releasePages(gpointer piece_start, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(piece_start);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

struct ReleasedPiece {
    gpointer start;
    std::size_t size;
};

// A stream over the body's pieces. Stored files are read straight from the executable, nothing
// copied or allocated here; a decoded body moves into the stream, which frees it when done.
GInputStream* streamOver(AssetBody body) {
    GInputStream* stream = g_memory_input_stream_new();
    auto* memory = G_MEMORY_INPUT_STREAM(stream);
    const bool large = bodySize(body) >= kLargeBody;
    for (const auto part : body.stored) {
        auto* start = const_cast<std::uint8_t*>(part.data());
        GBytes* bytes = large ? g_bytes_new_with_free_func(
                                    start, part.size(),
                                    [](gpointer owned) {
                                        auto* piece = static_cast<ReleasedPiece*>(owned);
                                        releasePages(piece->start, piece->size);
                                        delete piece;
                                    },
                                    new ReleasedPiece{start, part.size()})
                              : g_bytes_new_static(start, part.size());
        g_memory_input_stream_add_bytes(memory, bytes);
        g_bytes_unref(bytes);
    }
    if (body.stored.empty() && !body.decoded.empty()) {
        auto* decoded = new Body(std::move(body.decoded));
        GBytes* bytes = g_bytes_new_with_free_func(
            decoded->data(), decoded->size(),
            [](gpointer owned) { delete static_cast<Body*>(owned); }, decoded);
        g_memory_input_stream_add_bytes(memory, bytes);
        g_bytes_unref(bytes);
    }
    return stream;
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

    const auto body_size = static_cast<gint64>(bodySize(response.body));
    GInputStream* stream = streamOver(std::move(response.body));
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
