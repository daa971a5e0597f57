// Which of the installed GStreamer plugins the page process gets.
#include "linux_only/media_plugin_choice.h"

#include <algorithm>
#include <span>

namespace tidewisp {
namespace {

// Offered whenever installed.
constexpr std::string_view kPagePlugins[] = {
    "coreelements",      // queues, type finding, fake sinks
    "typefindfunctions", // telling MP3 from other data
    "playback",          // playbin and the decoding bins
    "app",               // appsrc, which carries the MediaSource's bytes
    "audioparsers",      // mpegaudioparse
    "audioconvert",
    "audioresample",
    "volume",
    "audiofx",       // scaletempo, for playback rates other than 1
    "autodetect",    // autoaudiosink
    "debugutilsbad", // fakeaudiosink: playback goes on where there is no sound device
    "subenc",        // WebKit looks for a WebVTT encoder when its media engine starts
    // The audio outputs: which one plays is the desktop's choice, made by autoaudiosink.
    "pulseaudio",
    "pipewire",
    "alsa",
    "jack",
    "oss4",
    "ossaudio",
    "openal",
};

// Jobs one plugin of several can do: the first installed one is offered.
// - The MP3 decoder. mpg123's plugin loads in milliseconds; libav's loads all of FFmpeg (about
//   240 ms alone while the registry is built).
// - An AAC decoder: without one WebKit's media engine does not take audio/mpeg through a
//   MediaSource (MediaSource.isTypeSupported says no), and the page falls back to a blob: URL.
constexpr std::string_view kMp3Decoders[] = {"mpg123", "libav"};
constexpr std::string_view kAacDecoders[] = {"faad", "fdkaac", "libav"};
using Alternatives = std::span<const std::string_view>;
constexpr Alternatives kOneOf[] = {kMp3Decoders, kAacDecoders};

std::string pluginFile(std::string_view name) {
    return "libgst" + std::string(name) + ".so";
}

} // namespace

std::vector<std::string>
pageMediaPluginFiles(const std::function<bool(std::string_view file)>& installed) {
    std::vector<std::string> files;
    for (std::string_view name : kPagePlugins) {
        if (std::string file = pluginFile(name); installed(file)) {
            files.push_back(std::move(file));
        }
    }
    for (Alternatives alternatives : kOneOf) {
        for (std::string_view name : alternatives) {
            if (std::string file = pluginFile(name); installed(file)) {
                if (std::find(files.begin(), files.end(), file) == files.end()) {
                    files.push_back(std::move(file));
                }
                break;
            }
        }
    }
    return files;
}

} // namespace tidewisp
