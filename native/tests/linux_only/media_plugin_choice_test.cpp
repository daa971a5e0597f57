// The page process's GStreamer plugins: what is installed of the page's list, and one MP3 and
// one AAC decoder, the light ones first.
#include "linux_only/media_plugin_choice.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using tidewisp::pageMediaPluginFiles;

// Replaces the look at the installed files with a set, so the result does not depend on the
// machine running the test. std::less<> lets contains take the string_view without building a
// std::string.
std::vector<std::string> offered(const std::set<std::string, std::less<>>& installed) {
    return pageMediaPluginFiles([&](std::string_view file) { return installed.contains(file); });
}

TEST(MediaPluginChoice, OffersWhatIsInstalledOfThePagesPluginsAndOneDecoderOfEachKind) {
    const struct {
        const char* label;
        // A set keeps no record of the order written in the row, so the order of the result has to
        // come from pageMediaPluginFiles itself.
        std::set<std::string, std::less<>> installed;
        // Compared as a vector, so order counts: the audio outputs are expected with PulseAudio
        // first, although the set sorts ALSA first.
        std::vector<std::string> offered;
    } cases[] = {
        {"light decoders before FFmpeg's",
         {"libgstcoreelements.so", "libgstplayback.so", "libgstmpg123.so", "libgstfaad.so",
          "libgstlibav.so"},
         {"libgstcoreelements.so", "libgstplayback.so", "libgstmpg123.so", "libgstfaad.so"}},
        {"FFmpeg's decoders alone: offered once",
         {"libgstplayback.so", "libgstlibav.so"},
         {"libgstplayback.so", "libgstlibav.so"}},
        {"FFmpeg's for AAC only",
         {"libgstmpg123.so", "libgstlibav.so"},
         {"libgstmpg123.so", "libgstlibav.so"}},
        {"plugins the page does not use stay out",
         {"libgstpulseaudio.so", "libgstvideo4linux2.so", "libgstisomp4.so", "libgstopengl.so"},
         {"libgstpulseaudio.so"}},
        {"every desktop's audio output",
         {"libgstpulseaudio.so", "libgstpipewire.so", "libgstalsa.so", "libgstjack.so"},
         {"libgstpulseaudio.so", "libgstpipewire.so", "libgstalsa.so", "libgstjack.so"}},
        {"nothing installed", {}, {}},
    };
    // With mpg123 but no faad, libgstlibav.so is still offered for AAC; once both light decoders
    // are there it is left out.
    for (const auto& c : cases) {
        EXPECT_EQ(offered(c.installed), c.offered) << c.label;
    }
}

} // namespace
