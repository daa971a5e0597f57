// The cache folder's layout: GLib's rule for the user's cache folder, and the once-only removal
// of an earlier version's files that follows no link planted among them.
#include "linux_only/cache_folder.h"
#include "linux_only/profile_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>

namespace tidewisp {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

FolderHandle openFolder(const fs::path& folder) {
    return FolderHandle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

TEST(CacheFolder, TheUsersAsGLibFindsIt) {
    EXPECT_EQ(userCacheFolder("/home/ada/cache", "/home/ada"), "/home/ada/cache");
    EXPECT_EQ(userCacheFolder("", "/home/ada"), "/home/ada/.cache");
    EXPECT_EQ(userCacheFolder(std::nullopt, "/home/ada"), "/home/ada/.cache");
}

// What an earlier version's compromised page process could have left in the app's cache folder:
// links at the network process's file names, deep inside its folders and in place of the
// layout record. All of it goes, once, and nothing of the user's changes.
TEST(CacheFolder, EarlierFilesRemovedOnceNeverFollowed) {
    const fs::path base = fs::path(::testing::TempDir()) / "tidewisp-cache-layout-test";
    fs::remove_all(base);
    const fs::path user_folder = base / "home" / "photos";
    const fs::path user_file = base / "home" / "letter.txt";
    const fs::path cache = base / "cache" / "com.brookfold.tidewisp";
    const fs::path data = base / "data" / "com.brookfold.tidewisp";
    fs::create_directories(user_folder);
    std::ofstream(user_folder / "a.jpg") << "photo";
    std::ofstream(user_file) << "dear user";
    fs::create_directories(cache / "WebKitCache" / "Version 16" / "Records");
    fs::create_directories(cache / "gstreamer" / "plugins");
    fs::create_directories(data);
    fs::create_symlink(user_file, cache / "hsts-storage.sqlite");
    fs::create_directory_symlink(user_folder, cache / "CacheStorage");
    fs::create_directory_symlink(user_folder,
                                 cache / "WebKitCache" / "Version 16" / "Records" / "x");
    fs::create_symlink(user_file, cache / "WebKitCache" / "salt");
    fs::create_symlink(user_folder / "a.jpg", cache / "gstreamer" / "plugins" / "libgstapp.so");
    std::ofstream(cache / "gstreamer" / "registry.bin") << "registry";
    fs::create_symlink(user_file, data / "cache-layout");

    {
        const FolderHandle data_handle = openFolder(data);
        const FolderHandle cache_handle = openFolder(cache);
        auto cleared = clearEarlierCache(data_handle.fd(), cache_handle.fd());
        ASSERT_TRUE(cleared) << cleared.error();
    }
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_EQ(fileText(user_file), "dear user");
    EXPECT_EQ(fileText(user_folder / "a.jpg"), "photo");
    EXPECT_EQ(std::distance(fs::directory_iterator(user_folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::is_symlink(data / "cache-layout"));
    EXPECT_EQ(fileText(data / "cache-layout"), "2\n");

    // Once: what the app makes afterwards stays.
    fs::create_directories(cache / "sandbox");
    std::ofstream(cache / "hsts-storage.sqlite") << "hsts";
    {
        const FolderHandle data_handle = openFolder(data);
        const FolderHandle cache_handle = openFolder(cache);
        ASSERT_TRUE(clearEarlierCache(data_handle.fd(), cache_handle.fd()));
    }
    EXPECT_TRUE(fs::is_directory(cache / "sandbox"));
    EXPECT_EQ(fileText(cache / "hsts-storage.sqlite"), "hsts");
    fs::remove_all(base);
}

} // namespace
} // namespace tidewisp
