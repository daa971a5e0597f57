// Checks a profile folder the way the web engine will use it (create, write, remove), through
// folder handles so that no link planted below the base folder is followed.
#include "linux_only/profile_folder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidewisp {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A fresh name each time, so that whatever sits under an older one is never opened.
constexpr int kProbeAttempts = 8;

std::string probeName(int attempt) {
    return ".tidewisp-write-check-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}

// Creates, writes and removes a probe file inside `folder`; the error text when that fails.
std::string probeFailure(const FolderHandle& folder) {
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        const std::string name = probeName(attempt);
        const int fd = openat(folder.fd(), name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return std::strerror(errno);
        }
        const bool written = write(fd, "", 1) == 1;
        const int write_error = errno;
        close(fd);
        unlinkat(folder.fd(), name.c_str(), 0);
        return written ? std::string() : std::strerror(write_error);
    }
    return "every probe name is taken";
}

} // namespace

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

int FolderHandle::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

FolderHandle openOwnFolder(int parent, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return {};
    }
    // A few rounds, as another copy of the app may be making the same folder.
    for (int round = 0; round < 4; ++round) {
        const int fd = openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (fd >= 0) {
            return FolderHandle(fd);
        }
        if (errno == ENOENT) {
            if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
                return {};
            }
            continue;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            return {};
        }
        // A link or a file: removed as it is, never followed.
        if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
            return {};
        }
    }
    errno = EAGAIN;
    return {};
}

Expected<std::filesystem::path, std::string>
ensureWritableFolder(const std::filesystem::path& folder, MissingFolder missing) {
    const auto unusable = [&](const std::string& why) {
        return Unexpected{"the web view's folder " + folder.string() + " cannot be used: " + why};
    };
    FolderHandle handle;
    if (missing == MissingFolder::Create) {
        std::filesystem::path own = folder.lexically_normal();
        if (!own.has_filename()) {
            own = own.parent_path();
        }
        const std::filesystem::path base = own.has_parent_path() ? own.parent_path() : ".";
        // The base folder is the user's (or the session's) and may well be a link.
        std::error_code error;
        std::filesystem::create_directories(base, error);
        if (error) {
            return unusable(error.message());
        }
        const FolderHandle base_handle(open(base.c_str(), kFolderFlags));
        if (!base_handle) {
            return unusable(std::strerror(errno));
        }
        handle = openOwnFolder(base_handle.fd(), own.filename().string());
    } else {
        handle = FolderHandle(open(folder.c_str(), kFolderFlags));
    }
    if (!handle) {
        return unusable(errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    }
    if (const std::string failure = probeFailure(handle); !failure.empty()) {
        return Unexpected{"the web view's folder " + folder.string() + " is not writable (" +
                          failure + ")"};
    }
    return folder;
}

} // namespace tidewisp
