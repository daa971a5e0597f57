// Stored pieces are written straight from the executable into the stream: one copy, the
// stream's own.
#include "asset_stream.h"

#include <objbase.h>

namespace tidewisp::windows {

// Returns the finished stream only after every part is written; each failure on the way drops the
// partly filled one.
ComRef<IStream> assetStreamOver(const AssetBody& body) {
    const std::size_t body_size = bodySize(body);
    ComRef<IStream> stream;
    if (body_size == 0 || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())))
        return nullptr;
    ULARGE_INTEGER size;
    size.QuadPart = body_size;
    // Reserving the full size first makes a lack of memory show before anything is copied.
    if (FAILED(stream->SetSize(size)))
        return nullptr;
    for (const auto part : bodyParts(body)) {
        const std::uint8_t* next = part.data();
        std::size_t left = part.size();
        while (left > 0) {
            // Write counts in a 32-bit ULONG, so a larger part goes in steps of at most 1 GiB: 2.5
            // GiB takes three.
            const ULONG chunk = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
            ULONG written = 0;
            // A success that wrote nothing would otherwise repeat forever.
            if (FAILED(stream->Write(next, chunk, &written)) || written == 0)
                return nullptr;
            next += written;
            left -= written;
        }
    }
    // Writing leaves the position at the end, where a reader would find no bytes.
    LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return nullptr;
    return stream;
}

} // namespace tidewisp::windows
