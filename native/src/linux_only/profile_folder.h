// The web view's profile folders must exist and take files before the web engine starts:
// WebKit aborts the whole process when its web process cannot set up inside them. The page
// process may write in some of them (WebKit's sandbox offers it the whole cache folder), so
// below the user's base folders nothing here follows a link: the app's own folder is opened
// without following one, and anything else found under its name is replaced by a new folder.
// POSIX only.
#pragma once

#include "base/expected.h"

#include <filesystem>
#include <string>

namespace tidewisp {

// An open folder, closed with the handle.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(FolderHandle&& other) noexcept : fd_(other.release()) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// Opens the folder `name` that the app keeps inside the folder open as `parent`, making it when
// missing. A link, file or anything else of that name is not what the app made: it is removed
// (never followed) and a new folder made. Fails (errno set) only when that cannot be done.
FolderHandle openOwnFolder(int parent, const std::string& name);

enum class MissingFolder {
    Create, // the app's own folder: made when missing, replaced when not a folder
    Fail,   // someone else's (the session's runtime folder): used as it is, never made
};

// Makes sure `folder` is a folder (see MissingFolder) and proves it writable by creating a file
// of a fresh name in it, never through a link, and removing it. The error is a one-line
// diagnostic naming the folder.
Expected<std::filesystem::path, std::string>
ensureWritableFolder(const std::filesystem::path& folder,
                     MissingFolder missing = MissingFolder::Create);

} // namespace tidewisp
