// Helpers shared by the core tests: fixture bundles, fixture files, temporary folders.
#pragma once

#include "bundle/asset_bundle.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp::testing {

const AssetBundle& fixtureBundle();        // native/tests/fixture, intact
const AssetBundle& damagedFixtureBundle(); // the same with /about.html and /brooksong.mp3 cut short
const AssetBundle& homelessFixtureBundle(); // fixture/_quarn: no /index.html at all

std::vector<std::uint8_t> fixtureFile(const std::string& relative_path);
std::string asText(const std::vector<std::uint8_t>& bytes);

inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One valid table for the 36 files of the app's front end: with these values "/index.html"
// lands in bucket 3 and slot 1, "/icon.png" in slot 0, "/404.html" in 17, "/about.html" in 32.
inline constexpr std::uint64_t kReferenceHashKey = 0x1d812a830541f819ULL;
inline constexpr std::array<Displacement, 8> kReferenceDisplacements = {
    {{0, 0}, {6, 5}, {25, 1}, {21, 34}, {4, 14}, {0, 0}, {12, 4}, {0, 0}}};
inline constexpr std::size_t kReferenceEntryCount = 36;

// A fresh folder under the system's temporary folder, removed when the object goes.
struct TemporaryFolder {
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::filesystem::path path;
};

} // namespace tidewisp::testing
