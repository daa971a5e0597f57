// tidewisp-asset-server: the embedded front end over HTTP/1.1 on 127.0.0.1, answered by the
// same serveAsset as the app, so the pages can be opened in any browser or browser test.
#include "bundle/embedded_bundle.h"
#include "protocol/asset_protocol.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Serves the embedded front end on a loopback port. main reads the options, builds an
// AssetProtocol over the embedded bundle and installs one handler, which turns each HTTP request
// into an AssetRequest, passes it to serveAsset and copies the answer into httplib's response. The
// port is bound before the address is printed, and listening comes last, so a caller can learn a
// freely picked port from stdout.
struct ServerOptions {
    int port = 0;
    std::string origin{tidewisp::kLinuxOrigin};
};

// Help that was asked for goes to stdout with exit code 0; a wrong command line goes to stderr
// with code 2.
[[noreturn]] void usage(int exit_code) {
    std::fprintf(exit_code == 0 ? stdout : stderr,
                 "usage: tidewisp-asset-server [--port N] [--origin TEXT]\n"
                 "  --port N       port on 127.0.0.1 (0, the default, picks a free one)\n"
                 "  --origin TEXT  Access-Control-Allow-Origin value (default %s)\n",
                 std::string(tidewisp::kLinuxOrigin).c_str());
    std::exit(exit_code);
}

ServerOptions parseArguments(int argc, char** argv) {
    ServerOptions options;
    // An option that stands last without its value fails the i + 1 test and ends in usage(2).
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(0);
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            // The whole text must be a number: "80x" is rejected because end stops at the "x". A
            // number too large for long comes back as LONG_MAX, so the range check catches it too.
            if (*argv[i] == '\0' || *end != '\0' || port < 0 || port > 65535) {
                std::fprintf(stderr, "tidewisp-asset-server: invalid port '%s'\n", argv[i]);
                std::exit(2);
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--origin" && i + 1 < argc) {
            options.origin = argv[++i];
        } else {
            usage(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const ServerOptions options = parseArguments(argc, argv);
    // The handler below holds this by reference, so it has to live until listen_after_bind returns
    // at the end of main.
    const tidewisp::AssetProtocol protocol{options.origin, &tidewisp::embeddedAssetBundle()};

    httplib::Server server;
    // Every request, whatever its method or path, goes to the protocol before httplib routes it.
    server.set_pre_routing_handler(
        [&protocol](const httplib::Request& request, httplib::Response& response) {
            // The protocol ignores Range and answers uncompressed; keep httplib from slicing or
            // re-encoding the body behind its back. `request` is httplib's own mutable object.
            auto& mutable_request = const_cast<httplib::Request&>(request);
            mutable_request.ranges.clear();
            mutable_request.headers.erase("Accept-Encoding");

            tidewisp::AssetRequest asset_request;
            // The protocol expects a full URI, so the request's target, query included, is put
            // after kLinuxOrigin. That prefix stays the same whatever --origin says; the option
            // changes only the origin stored in the protocol.
            asset_request.uri = std::string(tidewisp::kLinuxOrigin) + request.target;
            asset_request.method = request.method;
            asset_request.headers.assign(request.headers.begin(), request.headers.end());
            asset_request.body.assign(request.body.begin(), request.body.end());
            auto answer = tidewisp::serveAsset(protocol, asset_request);
            if (!answer) {
                response.status = 404;
                response.set_content("Not Found\n", "text/plain");
                // Handled tells httplib that the response is complete, so it does no routing of
                // its own.
                return httplib::Server::HandlerResponse::Handled;
            }
            response.status = answer->status;
            response.body.clear();
            // The body may come in several parts; reserving their total size first lets them be
            // appended without repeated reallocation.
            response.body.reserve(tidewisp::bodySize(answer->body));
            for (const auto part : tidewisp::bodyParts(answer->body)) {
                response.body.append(reinterpret_cast<const char*>(part.data()), part.size());
            }
            response.set_header("Content-Type", answer->content_type);
            for (const auto& [name, value] : answer->headers) {
                response.set_header(name, value);
            }
            return httplib::Server::HandlerResponse::Handled;
        });

    const char* host = "127.0.0.1"; // never another address: this serves the app's files
    // bind_to_any_port returns the port it picked, while bind_to_port returns only success or
    // failure, so both are brought to one form: the port, or a negative number on failure.
    const int port = options.port == 0
                         ? server.bind_to_any_port(host)
                         : (server.bind_to_port(host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "tidewisp-asset-server: cannot listen on %s:%d\n", host, options.port);
        return 1;
    }
    std::printf("http://%s:%d/\n", host, port);
    // Output to a pipe is buffered, so without the flush a program waiting for the address would
    // see nothing while the server runs.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
