// The WebView2 URL mapping: a prefix test, then a textual replacement of every occurrence.
#include "windows_only/webview_url.h"

namespace tidewisp {

std::optional<std::string> internalUriFromWebViewUrl(std::string_view url, std::string_view scheme,
                                                     bool plain_http_origin) {
    const std::string web_prefix =
        std::string(plain_http_origin ? "http://" : "https://") + std::string(scheme) + ".";
    if (!url.starts_with(web_prefix)) {
        return std::nullopt;
    }
    const std::string internal_prefix = std::string(scheme) + "://";
    std::string out;
    out.reserve(url.size());
    std::size_t from = 0;
    for (std::size_t at = url.find(web_prefix); at != std::string_view::npos;
         at = url.find(web_prefix, from)) {
        out.append(url.substr(from, at - from));
        out += internal_prefix;
        from = at + web_prefix.size();
    }
    out.append(url.substr(from));
    return out;
}

} // namespace tidewisp
