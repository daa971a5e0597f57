// The WebKit side of the asset protocol: request URI in, WebKitURISchemeResponse out.
#include "asset_scheme.h"

#include "asset_stream.h"
#include "protocol/reason_phrase.h"
#include "protocol/response_headers.h"
#include "trace.h"

#include <optional>
#include <string>

namespace tidewisp {
namespace {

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

// One request on its way: read on the main thread, served on a worker, answered on the main
// thread again. The protocol is a copy, so a late worker never outlives what it reads.
struct PendingAnswer {
    WebKitURISchemeRequest* request; // a reference of our own
    AssetProtocol protocol;
    AssetRequest asset_request;
    std::optional<Expected<AssetResponse, AssetNotFound>> served;

    ~PendingAnswer() { g_object_unref(request); }
};

std::string tracedPath(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    return path != nullptr ? path : "";
}

void finishAnswer(WebKitURISchemeRequest* request, Expected<AssetResponse, AssetNotFound> served) {
    if (!served) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for \"%s\"",
                                    served.error().path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    AssetResponse& response = *served;
    const auto body_size = static_cast<gint64>(bodySize(response.body));
    GInputStream* stream = assetStreamOver(std::move(response.body));
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, body_size);
    g_object_unref(stream);
    const std::string reason(reasonPhraseFor(response.status));
    webkit_uri_scheme_response_set_status(answer, response.status, reason.c_str());
    // The type must also be among the headers, or page scripts never see it.
    webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, soupHeadersFrom(webViewHeaders(response)));
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
}

// Decoding the music takes tens of milliseconds; on the main thread it held up the module
// scripts asked for meanwhile, and with them the page's start.
void serveOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
    auto& pending = *static_cast<PendingAnswer*>(data);
    pending.served = serveAsset(pending.protocol, pending.asset_request);
    g_task_return_boolean(task, TRUE);
}

void answerServed(GObject*, GAsyncResult* result, gpointer) {
    auto& pending = *static_cast<PendingAnswer*>(g_task_get_task_data(G_TASK(result)));
    finishAnswer(pending.request, std::move(*pending.served));
    trace("asset-answered", [&] { return tracedPath(pending.request); });
}

void answerAssetRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* pending = new PendingAnswer{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                                      *static_cast<const AssetProtocol*>(data),
                                      {},
                                      std::nullopt};
    trace("asset-request", [&] { return tracedPath(request); });
    AssetRequest& asset_request = pending->asset_request;
    asset_request.uri = webkit_uri_scheme_request_get_uri(request);
    if (const char* method = webkit_uri_scheme_request_get_http_method(request)) {
        asset_request.method = method;
    }
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(headers, collectHeader, &asset_request.headers);
    }

    GTask* task = g_task_new(nullptr, nullptr, answerServed, nullptr);
    g_task_set_task_data(task, pending,
                         [](gpointer owned) { delete static_cast<PendingAnswer*>(owned); });
    g_task_run_in_thread(task, serveOnWorker);
    g_object_unref(task);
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
