// The stream behind each answer: a memory stream over the body that, for a large file, drops
// the file's stream from this process's memory when WebKit is done with it. Those pages of the
// executable are clean and read-only, so a later answer maps them again from the page cache,
// while keeping them would hold the music (read once, then not again for minutes) for the
// process's whole life.
#include "asset_stream.h"

#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tidewisp {
namespace {

constexpr std::size_t kLargeSource = 1024 * 1024;

using Body = std::vector<std::uint8_t>;

void releasePages(std::span<const std::uint8_t> bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes.size()) / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

struct TidewispAssetStream {
    GMemoryInputStream parent;
    const std::uint8_t* released_data; // the source to drop when the stream goes; may be null
    std::size_t released_size;
};

struct TidewispAssetStreamClass {
    GMemoryInputStreamClass parent_class;
};

G_DEFINE_TYPE(TidewispAssetStream, tidewisp_asset_stream, G_TYPE_MEMORY_INPUT_STREAM)

void finalizeStream(GObject* object) {
    const auto* stream = reinterpret_cast<TidewispAssetStream*>(object);
    if (stream->released_data != nullptr) {
        releasePages({stream->released_data, stream->released_size});
    }
    G_OBJECT_CLASS(tidewisp_asset_stream_parent_class)->finalize(object);
}

void tidewisp_asset_stream_class_init(TidewispAssetStreamClass* stream_class) {
    G_OBJECT_CLASS(stream_class)->finalize = finalizeStream;
}

void tidewisp_asset_stream_init(TidewispAssetStream* stream) {
    stream->released_data = nullptr;
    stream->released_size = 0;
}

} // namespace

GInputStream* assetStreamOver(AssetBody body) {
    auto* stream =
        static_cast<TidewispAssetStream*>(g_object_new(tidewisp_asset_stream_get_type(), nullptr));
    auto* memory = G_MEMORY_INPUT_STREAM(stream);
    for (const auto piece : body.stored) {
        GBytes* bytes = g_bytes_new_static(piece.data(), piece.size());
        g_memory_input_stream_add_bytes(memory, bytes);
        g_bytes_unref(bytes);
    }
    if (!body.decoded.empty()) {
        // The buffer moves into the GBytes, which frees it with the stream: no further copy.
        auto* decoded = new Body(std::move(body.decoded));
        GBytes* bytes = g_bytes_new_with_free_func(
            decoded->data(), decoded->size(),
            [](gpointer owned) { delete static_cast<Body*>(owned); }, decoded);
        g_memory_input_stream_add_bytes(memory, bytes);
        g_bytes_unref(bytes);
    }
    if (body.source.size() >= kLargeSource) {
        stream->released_data = body.source.data();
        stream->released_size = body.source.size();
    }
    return G_INPUT_STREAM(stream);
}

} // namespace tidewisp
