// Builds GStreamer's plugin registry ahead of WebKit's web process on a first start. The scan
// itself runs in GStreamer's own scanner process; this thread only waits for it.
#include "media_registry.h"

#include <gst/gst.h>

#include <string>

#include <sys/utsname.h>

namespace tidewisp {

bool mediaRegistryPresent() {
    utsname machine{};
    if (uname(&machine) != 0) {
        return true; // cannot tell the file's name: leave it to the web process
    }
    const std::string path = std::string(g_get_user_cache_dir()) + "/gstreamer-1.0/registry." +
                             machine.machine + ".bin";
    return g_file_test(path.c_str(), G_FILE_TEST_EXISTS);
}

void startBuildingMediaRegistry() {
    GThread* thread = g_thread_try_new(
        "media-registry",
        [](gpointer) -> gpointer {
            gst_init_check(nullptr, nullptr, nullptr);
            return nullptr;
        },
        nullptr, nullptr);
    if (thread != nullptr) {
        g_thread_unref(thread);
    }
}

} // namespace tidewisp
