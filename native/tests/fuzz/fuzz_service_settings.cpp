// Fuzz target: a configured base address never sends the key over plain http to another
// machine, judged the way a browser splits a URL (the authority ends at "/", "\", "?" or "#";
// the host follows the last "@"); and the settings script's string literals decode to exactly
// the (repaired) text they were made from.
#include "app/service_settings.h"
#include "app/settings_script.h"
#include "base/utf8.h"
#include "fuzz_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isLoopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    int parts = 0;
    int first = -1;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        const int value = std::stoi(std::string(part));
        if (value > 255) {
            return false;
        }
        if (first < 0) {
            first = value;
        }
        ++parts;
        start = dot + 1;
    }
    return parts == 4 && first == 127;
}

// The host a browser would send an http request to.
std::string browserHost(std::string_view url) {
    std::string_view rest = url.substr(std::string_view("http://").size());
    rest = rest.substr(0, rest.find_first_of("/\\?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) {
        rest = rest.substr(0, colon);
    }
    return lowered(rest);
}

// Reads back a JSON string literal as the page's script engine would.
std::string decodeLiteral(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') {
        std::abort();
    }
    const auto hex = [&](std::size_t at) {
        return static_cast<char32_t>(std::stoul(std::string(literal.substr(at, 4)), nullptr, 16));
    };
    std::string out;
    for (std::size_t at = 1; at + 1 < literal.size(); ++at) {
        const char c = literal[at];
        // Nothing that could end a script element or a line may stand in the literal as is.
        if (c == '"' || c == '<' || c == '>' || c == '&' || static_cast<unsigned char>(c) < 0x20 ||
            literal.substr(at).starts_with("\u2028") || literal.substr(at).starts_with("\u2029")) {
            std::abort();
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        const char escaped = literal.at(++at);
        switch (escaped) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            char32_t unit = hex(at + 1);
            at += 4;
            if (unit >= 0xD800 && unit <= 0xDBFF && literal.substr(at + 1, 2) == "\\u") {
                const char32_t low = hex(at + 3);
                if (low < 0xDC00 || low > 0xDFFF) {
                    std::abort();
                }
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                at += 6;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                std::abort(); // a lone surrogate cannot come from repaired UTF-8
            }
            tidewisp::appendUtf8(out, unit);
            break;
        }
        default:
            std::abort();
        }
    }
    return out;
}

} // namespace

// Fields: the configured base address, then a text for the literal (the key, say).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = tidewisp::fuzz::fields(data, size, 2);
    const tidewisp::ServiceBase base = tidewisp::chooseServiceBase(parts[0]);
    const std::string effective = tidewisp::effectiveServiceBase(base);
    const std::string scheme = lowered(effective.substr(0, effective.find(':')));
    if (scheme != "https" && !(scheme == "http" && isLoopback(browserHost(effective)))) {
        std::abort();
    }
    if (base.refusal && !base.url.empty()) {
        std::abort();
    }

    const std::string_view text = parts[1].value_or("");
    const std::string literal = tidewisp::jsonStringLiteral(text);
    if (decodeLiteral(literal) != tidewisp::utf8Lossy(text)) {
        std::abort();
    }
    // The script carries the key and the accepted base address as exactly those literals.
    const std::string script = tidewisp::settingsScript(text, base.url, "gemini-flash-latest");
    if (script.find(literal) == std::string::npos ||
        (!base.url.empty() &&
         script.find(tidewisp::jsonStringLiteral(base.url)) == std::string::npos)) {
        std::abort();
    }
    return 0;
}
