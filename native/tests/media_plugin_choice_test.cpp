// The page process's GStreamer plugins: what is installed of the page's list, and one MP3
// decoder, the light one first.
#include "media_plugin_choice.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tidewisp::pageMediaPluginFiles;

// Answers the "is it installed" question from the row's set and not from the disk. The lambda
// borrows the set, which outlives the call.
std::vector<std::string> offered(const std::set<std::string, std::less<>>& installed) {
    return pageMediaPluginFiles([&](std::string_view file) { return installed.contains(file); });
}

// One decoder is enough: libgstlibav.so is offered only in the row without libgstmpg123.so, and is
// dropped where both are installed.
TEST(MediaPluginChoice, OffersWhatIsInstalledOfThePagesPluginsAndOneDecoder) {
    const struct {
        const char* label;
        std::set<std::string, std::less<>> installed;
        // Both the files and their order must match. The set hands over names sorted, so the
        // expected PulseAudio, PipeWire, ALSA, JACK order can only come from the code under test.
        std::vector<std::string> offered;
    } cases[] = {
        {"both decoders: mpg123, not FFmpeg's",
         {"libgstcoreelements.so", "libgstplayback.so", "libgstmpg123.so", "libgstlibav.so"},
         {"libgstcoreelements.so", "libgstplayback.so", "libgstmpg123.so"}},
        {"FFmpeg's decoder alone",
         {"libgstplayback.so", "libgstlibav.so"},
         {"libgstplayback.so", "libgstlibav.so"}},
        {"plugins the page does not use stay out",
         {"libgstpulseaudio.so", "libgstvideo4linux2.so", "libgstisomp4.so", "libgstopengl.so"},
         {"libgstpulseaudio.so"}},
        {"every desktop's audio output",
         {"libgstpulseaudio.so", "libgstpipewire.so", "libgstalsa.so", "libgstjack.so"},
         {"libgstpulseaudio.so", "libgstpipewire.so", "libgstalsa.so", "libgstjack.so"}},
        {"nothing installed", {}, {}},
    };
    // The label names the failing row, since the vectors alone would not say which case was meant.
    for (const auto& c : cases) {
        EXPECT_EQ(offered(c.installed), c.offered) << c.label;
    }
}

} // namespace
