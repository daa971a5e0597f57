// The stream behind each answer: the body's bytes in hand, then whatever the body still decodes
// as WebKit reads it (a large file goes out from its first piece, and no more than one read's
// worth of it is held here at once). For a large file it drops the file's stream from this
// process's memory when WebKit is done with it. Those pages of the executable are clean and
// read-only, so a later answer maps them again from the page cache, while keeping them would
// hold the music (read once, then not again for minutes) for the process's whole life.
#include "asset_stream.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace tidewisp {
namespace {

constexpr std::size_t kLargeSource = 1024 * 1024;

void releasePages(std::span<const std::uint8_t> bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + bytes.size()) / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

// Bytes in hand are read where asked, as a memory stream's are; a body still decoding says it
// cannot be polled, so GIO reads it on a worker thread and the decode stays off the main thread
// (never on two threads at once: a stream allows one read at a time).
struct TidewispAssetStream {
    GInputStream parent;
    AssetBody* body;
    std::size_t next_part;   // the first piece in hand not yet fully read
    std::size_t part_offset; // how far into it
};

struct TidewispAssetStreamClass {
    GInputStreamClass parent_class;
};

void tidewisp_asset_stream_pollable_init(GPollableInputStreamInterface* pollable);

G_DEFINE_TYPE_WITH_CODE(TidewispAssetStream, tidewisp_asset_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM,
                                              tidewisp_asset_stream_pollable_init))

gssize readStream(GInputStream* input, void* buffer, gsize count, GCancellable*, GError** error) {
    auto& stream = *reinterpret_cast<TidewispAssetStream*>(input);
    AssetBody& body = *stream.body;
    const auto parts = bodyParts(body);
    while (stream.next_part < parts.size()) {
        const auto part = parts[stream.next_part].subspan(stream.part_offset);
        if (part.empty()) {
            ++stream.next_part;
            stream.part_offset = 0;
            continue;
        }
        const std::size_t size = std::min(part.size(), count);
        std::memcpy(buffer, part.data(), size);
        stream.part_offset += size;
        return static_cast<gssize>(size);
    }
    if (!body.rest) {
        return 0;
    }
    const auto decoded = decodeNext(*body.rest, {static_cast<std::uint8_t*>(buffer), count});
    if (!decoded) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA,
                            "the file's compressed stream is damaged");
        return -1;
    }
    return static_cast<gssize>(*decoded);
}

gssize readStreamNow(GPollableInputStream* input, void* buffer, gsize count, GError** error) {
    return readStream(G_INPUT_STREAM(input), buffer, count, nullptr, error);
}

void tidewisp_asset_stream_pollable_init(GPollableInputStreamInterface* pollable) {
    pollable->can_poll = [](GPollableInputStream* input) -> gboolean {
        return !reinterpret_cast<TidewispAssetStream*>(input)->body->rest;
    };
    pollable->is_readable = [](GPollableInputStream*) -> gboolean {
        return TRUE;
    };
    pollable->create_source = [](GPollableInputStream* input, GCancellable* cancellable) {
        GSource* ready = g_timeout_source_new(0);
        GSource* source = g_pollable_source_new_full(input, ready, cancellable);
        g_source_unref(ready);
        return source;
    };
    pollable->read_nonblocking = readStreamNow;
}

void finalizeStream(GObject* object) {
    auto* stream = reinterpret_cast<TidewispAssetStream*>(object);
    if (stream->body->source.size() >= kLargeSource) {
        releasePages(stream->body->source);
    }
    delete stream->body;
    G_OBJECT_CLASS(tidewisp_asset_stream_parent_class)->finalize(object);
}

void tidewisp_asset_stream_class_init(TidewispAssetStreamClass* stream_class) {
    G_OBJECT_CLASS(stream_class)->finalize = finalizeStream;
    G_INPUT_STREAM_CLASS(stream_class)->read_fn = readStream;
}

void tidewisp_asset_stream_init(TidewispAssetStream* stream) {
    stream->body = nullptr;
    stream->next_part = 0;
    stream->part_offset = 0;
}

} // namespace

GInputStream* assetStreamOver(AssetBody body) {
    auto* stream =
        static_cast<TidewispAssetStream*>(g_object_new(tidewisp_asset_stream_get_type(), nullptr));
    // The body moves in whole: stored pieces stay borrowed, a decoded buffer is not copied.
    stream->body = new AssetBody(std::move(body));
    return G_INPUT_STREAM(stream);
}

} // namespace tidewisp
