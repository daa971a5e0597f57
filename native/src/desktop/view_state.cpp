// The remembered view state's text form and its file.
#include "desktop/view_state.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace tidewisp {
namespace {

// Far above what the format writes; a larger file is not ours.
constexpr std::uintmax_t kLargestStateFile = 4096;

// The result is a view into the same characters, empty when they are all blank. Counting '\r' as
// blank lets a file with "\r\n" line ends read the same as one with "\n".
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

ViewState parseViewState(std::string_view text) {
    ViewState state;
    while (!text.empty()) {
        // A last line without '\n' gives npos: substr then takes all that remains, and the emptied
        // text ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (name == "muted") {
            // Any other word leaves the field as it was, so when a name is repeated the last
            // readable value wins.
            if (value == "yes" || value == "no") {
                state.muted = value == "yes";
            }
        } else if (name == "zoom") {
            double level = 0;
            // The number must fill the whole value, so "1.5x" is refused. from_chars also accepts
            // "inf" and "nan"; without the isfinite test either would lose every comparison in
            // nearestZoomStep and come out as 0.33.
            const auto [rest, error] =
                std::from_chars(value.data(), value.data() + value.size(), level);
            if (error == std::errc() && rest == value.data() + value.size() &&
                std::isfinite(level)) {
                state.zoom = nearestZoomStep(level);
            }
        }
    }
    return state;
}

std::string formatViewState(const ViewState& state) {
    char zoom[32];
    // to_chars writes the shortest digits that read back to the same double and adds no
    // terminator, hence the string built up to written.ptr.
    const auto written = std::to_chars(zoom, zoom + sizeof zoom, state.zoom);
    return std::string("muted=") + (state.muted ? "yes" : "no") +
           "\nzoom=" + std::string(zoom, written.ptr) + "\n";
}

ViewState loadViewState(const std::filesystem::path& file) {
    std::error_code error;
    // symlink_status describes a link itself, where status would describe its target and let the
    // link pass as a regular file.
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kLargestStateFile) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // A file that shrank after its size was taken fails this read and gives the defaults, not half
    // a state.
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
        return {};
    }
    return parseViewState(text);
}

Expected<void, std::string> saveViewState(const std::filesystem::path& file,
                                          const ViewState& state) {
    std::filesystem::path temporary = file;
    temporary += ".new";
    std::error_code ignored;
    // Whatever is there (a leftover, or a link someone placed) goes, not what it points to.
    std::filesystem::remove(temporary, ignored);
    bool written = false;
    {
        // The inner block closes the stream before the rename, and the flush makes a failure to
        // write buffered bytes show in `written`.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = formatViewState(state);
        written = out.write(text.data(), static_cast<std::streamsize>(text.size())).flush().good();
    }
    std::error_code error;
    if (written) {
        std::filesystem::rename(temporary, file, error);
    }
    // After a failed write no rename was tried, so `error` is still empty and the message falls
    // back to "not writable".
    if (!written || error) {
        std::filesystem::remove(temporary, ignored);
        return Unexpected{"the view state could not be saved to " + file.string() + ": " +
                          (error ? error.message() : std::string("not writable"))};
    }
    return {};
}

} // namespace tidewisp
