// Checks a profile folder the way the web engine will use it: create, write, remove.
#include "profile_folder.h"

#include <fstream>
#include <system_error>

namespace tidewisp {

Expected<std::filesystem::path, std::string>
ensureWritableFolder(const std::filesystem::path& folder, MissingFolder missing) {
    std::error_code error;
    if (missing == MissingFolder::Create) {
        std::filesystem::create_directories(folder, error);
    }
    // A failed creation is tested first, so is_directory cannot overwrite its error.
    if (error || !std::filesystem::is_directory(folder, error)) {
        return Unexpected{"the web view's folder " + folder.string() + " cannot be used: " +
                          (error ? error.message() : std::string("not a folder"))};
    }
    const std::filesystem::path probe = folder / ".tidewisp-write-check";
    bool written = false;
    {
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        // Flushing while the stream is open brings a failed write, such as on a full disk, into
        // the result; a failed open gives false here too.
        written = file.put(0).flush().good();
    }
    // The block above has closed the stream: Windows would refuse to remove a file still open in
    // it.
    std::filesystem::remove(probe, error);
    if (!written) {
        return Unexpected{"the web view's folder " + folder.string() + " is not writable"};
    }
    return folder;
}

} // namespace tidewisp
