// The Linux key check's exchange over libsoup against a local server that never ends its
// answer: exactly 64 KiB of the body is read, and the check ends.
#include "api_key_check_request.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include <glib.h>

namespace tidewisp {
namespace {

// Serves one connection: a 200 and a JSON body that goes on until the client hangs up.
class EndlessAnswer {
public:
    EndlessAnswer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback socket";
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~EndlessAnswer() {
        // Wakes the server whether it waits for a connection or sends into one nobody reads.
        shutdown(listener_, SHUT_RDWR);
        shutdown(connection_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        connection_ = connection;
        char request[4096];
        (void)recv(connection, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
                                 "{\"pad\": \"";
        const std::string pad(65536, 'x');
        bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
        while (open) {
            open = send(connection, pad.data(), pad.size(), MSG_NOSIGNAL) > 0;
        }
        close(connection);
    }

    int listener_ = -1;
    std::atomic<int> connection_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(LinuxApiKeyCheck, ReadsExactly64KiBOfAnEndlessAnswer) {
    EndlessAnswer server;
    std::optional<ApiKeyCheckAnswer> answer;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const auto request = apiKeyCheckRequest("http://127.0.0.1:" + std::to_string(server.port()),
                                            "gemini-flash-latest", "made-up-key", true);
    ASSERT_TRUE(request.has_value());
    fetchApiKeyCheckAnswer(*request, [&](ApiKeyCheckAnswer got) {
        answer = std::move(got);
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop); // the check's own 15-second bound ends it at the latest
    g_main_loop_unref(loop);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->transport_error, "");
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.size(), 65536u);
    EXPECT_TRUE(answer->body.starts_with("{\"pad\": \"xxx"));
}

} // namespace
} // namespace tidewisp
