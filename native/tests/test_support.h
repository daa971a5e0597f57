// Helpers shared by the core tests: fixture bundles, fixture files, temporary folders.
#pragma once

#include "asset_bundle.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tidewisp::testing {

const AssetBundle& fixtureBundle();        // native/tests/fixture, intact
const AssetBundle& damagedFixtureBundle(); // the same with /about.html and /brooksong.mp3 cut short
const AssetBundle& homelessFixtureBundle(); // fixture/_quarn: no /index.html at all

std::vector<std::uint8_t> fixtureFile(const std::string& relative_path);
std::string asText(const std::vector<std::uint8_t>& bytes);

// A fresh folder under the system's temporary folder, removed when the object goes.
struct TemporaryFolder {
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::filesystem::path path;
};

} // namespace tidewisp::testing
