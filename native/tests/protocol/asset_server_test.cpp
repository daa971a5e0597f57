// tidewisp-asset-server over real HTTP on loopback, built with fixture bundles: raw request
// targets reach the protocol untouched, and answers carry exactly its two headers.
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tidewisp {
namespace {

using testing::fixtureFile;

// One server process for the life of a test suite; killed and reaped at the end.
class ServerProcess {
public:
    // Blocks until the child prints its first line or closes its end of the pipe, so a constructed
    // object already knows the port. If the pipe, the fork or the exec fails, port_ stays 0, which
    // the tests check before relying on it.
    explicit ServerProcess(const char* binary) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test run that dies early
            dup2(out[1], STDOUT_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            // The port is given as 0 and the real one is learned from the announced line, so no
            // number is fixed here.
            execl(binary, binary, "--port", "0", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the test process, which exit would run and flush a second time.
            _exit(127);
        }
        // The parent must drop its own write end before reading; otherwise a child that dies
        // before its newline would leave read waiting forever instead of returning 0.
        close(out[1]);
        char c = 0;
        while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
            first_line_ += c;
        }
        close(out[0]);
        // On a line of another form sscanf stores nothing and port_ keeps its 0.
        std::sscanf(first_line_.c_str(), "http://127.0.0.1:%d/", &port_);
    }
    ~ServerProcess() {
        // After a failed fork pid_ is -1, and kill(-1, ...) would signal every process this user
        // may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    const std::string& firstLine() const { return first_line_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string first_line_;
};

// A status of 0 means no usable answer: the connection or the write failed, or the stream ended
// before the blank line that closes the headers.
struct HttpAnswer {
    int status = 0;
    // A multimap keeps repeated headers, so one sent twice shows up in comparisons instead of
    // being merged.
    std::multimap<std::string, std::string> headers; // names lower-cased
    std::string body;
};

std::string lowerCased(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, hence the cast for bytes above
        // 0x7F.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A bare HTTP/1.1 client, so the request target goes out exactly as written.
HttpAnswer request(int port, const std::string& target, const std::string& extra_headers = "") {
    HttpAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    // extra_headers is pasted in as is, so each header in it must end with its own CRLF.
    // "Connection: close" asks the server to end the stream, which is how the read loop below
    // knows the body is complete.
    const std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers +
                             "Connection: close\r\n\r\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return answer;
    }
    std::string raw;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    const std::size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        return answer;
    }
    std::sscanf(raw.c_str(), "HTTP/1.1 %d", &answer.status);
    std::size_t line_start = raw.find("\r\n") + 2;
    // With "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" the headers start at 17 and head_end is 21. The one
    // header line ends at 21, line_start becomes 23 and the loop stops.
    while (line_start < head_end) {
        const std::size_t line_end = raw.find("\r\n", line_start);
        const std::string line = raw.substr(line_start, line_end - line_start);
        const std::size_t colon = line.find(':');
        answer.headers.emplace(lowerCased(line.substr(0, colon)),
                               line.substr(line.find_first_not_of(' ', colon + 1)));
        line_start = line_end + 2;
    }
    // The body is kept as received; a chunked transfer coding would not be undone and would fail
    // the body comparisons.
    answer.body = raw.substr(head_end + 4);
    return answer;
}

// What HTTP framing adds is not part of the protocol's answer.
std::multimap<std::string, std::string> protocolHeaders(const HttpAnswer& answer) {
    // Works on a copy, and erase by key drops repeats too. Any header outside this short list
    // stays and breaks the exact comparison in the tests.
    auto headers = answer.headers;
    for (const char* framing : {"content-length", "connection", "keep-alive"}) {
        headers.erase(framing);
    }
    return headers;
}

// The tests of this suite share one server, started before the first and stopped after the last.
class AssetServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new ServerProcess(TIDEWISP_FIXTURE_SERVER); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static ServerProcess* server_;
};
ServerProcess* AssetServer::server_ = nullptr;

struct HttpCase {
    const char* target;
    const char* served_file;
    const char* content_type;
};

TEST_F(AssetServer, AnnouncesItsLoopbackAddress) {
    ASSERT_GT(server_->port(), 0) << server_->firstLine();
    // sscanf stops after the port and ignores what follows, so the whole line is rebuilt and
    // compared to catch a wrong ending.
    EXPECT_EQ(server_->firstLine(), "http://127.0.0.1:" + std::to_string(server_->port()) + "/");
}

// Paths without a file get the home page with status 200. The type still follows the path for
// ".svg", so "/missing.svg" is index.html labelled image/svg+xml. "%61" decodes to "a", while
// "%2561bout" decodes once to "%61bout", which names no file. "/about%2F" also ends at the home
// page, unlike "/about/".
TEST_F(AssetServer, AnswersTheTellingRequests) {
    const HttpCase cases[] = {
        {"/", "index.html", "text/html"},
        {"/index.html", "index.html", "text/html"},
        {"/about", "about.html", "text/html"},
        {"/about/", "about.html", "text/html"},
        {"/about.txt?v=1q2w3", "about.txt", "text/plain"},
        {"/404", "404.html", "text/html"},
        {"/nonexistent", "index.html", "text/html"},
        {"/icon.png?882b0f357342ff94", "icon.png", "image/png"},
        {"/_quarn/static/chunks/app/page-ec897eab47a4d432.js",
         "_quarn/static/chunks/app/page-ec897eab47a4d432.js", "text/javascript"},
        {"/_quarn/static/chunks/missing.js", "index.html", "text/html"},
        {"/brooksong.mp3", "brooksong.mp3", "audio/mpeg"},
        {"/quarn.svg", "quarn.svg", "image/svg+xml"},
        {"/missing.svg", "index.html", "image/svg+xml"},
        // Raw targets: decoded once, by the protocol, never by the HTTP library
        {"/%61bout", "about.html", "text/html"},
        {"/a%20b.txt", "a b.txt", "text/plain"},
        {"/about%2F", "index.html", "text/html"},
        {"/%2561bout", "index.html", "text/html"},
        {"//about", "about.html", "text/html"},
    };
    for (const HttpCase& c : cases) {
        const HttpAnswer answer = request(server_->port(), c.target);
        EXPECT_EQ(answer.status, 200) << c.target;
        // Comparing whole maps rejects extra headers as well as missing ones; the order in which
        // they were sent does not matter.
        const std::multimap<std::string, std::string> expected = {
            {"content-type", c.content_type},
            {"access-control-allow-origin", "tidewisp://localhost"}};
        EXPECT_EQ(protocolHeaders(answer), expected) << c.target;
        EXPECT_EQ(answer.body, testing::asText(fixtureFile(c.served_file))) << c.target;
    }
}

// A server honouring the range would send 206 with four bytes; the test wants 200 and the full
// file.
TEST_F(AssetServer, SendsWholeUncompressedFilesWhateverTheRequestAsks) {
    const HttpAnswer song = request(server_->port(), "/brooksong.mp3",
                                    "Range: bytes=0-3\r\nAccept-Encoding: gzip, br\r\n");
    EXPECT_EQ(song.status, 200);
    EXPECT_EQ(song.body, testing::asText(fixtureFile("brooksong.mp3")));
    const HttpAnswer page = request(server_->port(), "/", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.count("content-encoding"), 0u);
    EXPECT_EQ(protocolHeaders(page).size(), 2u);
    EXPECT_EQ(page.body, testing::asText(fixtureFile("index.html")));
}

// Without a home page there is nothing to fall back on, so an unknown path gives 404 here, where
// the other server answers 200. The second request shows that existing files are still served.
TEST(AssetServerWithoutHomePage, AnswersNotFoundWith404) {
    const ServerProcess server(TIDEWISP_HOMELESS_SERVER);
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(request(server.port(), "/nowhere").status, 404);
    const HttpAnswer found = request(server.port(), "/static/chunks/home.js");
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, testing::asText(fixtureFile("_quarn/static/chunks/home.js")));
}

} // namespace
} // namespace tidewisp
