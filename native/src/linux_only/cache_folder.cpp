// The cache folder's layout: the user's cache folder as GLib finds it, and the once-only removal
// of an earlier version's files, through folder handles that follow no link.
#include "linux_only/cache_folder.h"

#include "linux_only/profile_folder.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tidewisp {
namespace {

// Deeper than any folder WebKit or GStreamer makes; a deeper tree is someone else's doing and
// would use up descriptors.
constexpr int kMaxDepth = 32;

// The names in the folder open as `folder` (but "." and ".."), read through a handle of their
// own; none when it cannot be listed.
std::optional<std::vector<std::string>> entryNames(int folder) {
    const int listing_fd = dup(folder);
    DIR* listing = listing_fd >= 0 ? fdopendir(listing_fd) : nullptr;
    if (listing == nullptr) {
        if (listing_fd >= 0) {
            close(listing_fd);
        }
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(listing);
    return names;
}

bool removeEntryAt(int parent, const std::string& name, int depth) {
    if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    if (errno != EISDIR && errno != EPERM) {
        return false;
    }
    if (depth >= kMaxDepth) {
        errno = ELOOP;
        return false;
    }
    const FolderHandle folder(
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        return errno == ENOENT;
    }
    const auto names = entryNames(folder.fd());
    if (!names) {
        return false;
    }
    bool removed = true;
    for (const std::string& child : *names) {
        removed = removeEntryAt(folder.fd(), child, depth + 1) && removed;
    }
    return removed && (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool recordsCurrentLayout(int data_folder) {
    const int fd = openat(data_folder, std::string(kCacheLayoutFile).c_str(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[16];
    const ssize_t length = read(fd, text, sizeof text);
    close(fd);
    return length >= 0 && std::string_view(text, static_cast<std::size_t>(length)) == kCacheLayout;
}

// Written under a fresh name and renamed over the old record, so no link is followed.
bool recordCurrentLayout(int data_folder) {
    const std::string temporary =
        "." + std::string(kCacheLayoutFile) + "-" + std::to_string(getpid());
    unlinkat(data_folder, temporary.c_str(), 0);
    const int fd = openat(data_folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, kCacheLayout.data(), kCacheLayout.size()) ==
                         static_cast<ssize_t>(kCacheLayout.size());
    close(fd);
    if (!written || renameat(data_folder, temporary.c_str(), data_folder,
                             std::string(kCacheLayoutFile).c_str()) != 0) {
        unlinkat(data_folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace

std::string userCacheFolder(std::optional<std::string_view> xdg_cache_home, std::string_view home) {
    if (xdg_cache_home && !xdg_cache_home->empty()) {
        return std::string(*xdg_cache_home);
    }
    return std::string(home) + "/.cache";
}

bool removeEntry(int parent, const std::string& name) {
    return removeEntryAt(parent, name, 0);
}

Expected<void, std::string> clearEarlierCache(int data_folder, int cache_folder) {
    if (recordsCurrentLayout(data_folder)) {
        return {};
    }
    const auto names = entryNames(cache_folder);
    if (!names) {
        return Unexpected{std::string("the cache folder cannot be listed: ") +
                          std::strerror(errno)};
    }
    for (const std::string& name : *names) {
        if (!removeEntry(cache_folder, name)) {
            return Unexpected{"an earlier version's " + name +
                              " cannot be removed from the cache folder: " + std::strerror(errno)};
        }
    }
    if (!recordCurrentLayout(data_folder)) {
        return Unexpected{std::string("the cache folder's layout cannot be recorded: ") +
                          std::strerror(errno)};
    }
    return {};
}

} // namespace tidewisp
