// Core micro-benchmarks, each paired with the baseline it is judged against; the ratios of one
// run are printed after the table ("ratio <name> <value> goal <= <goal>").
#include "asset_bundle.h"
#include "asset_protocol.h"
#include "siphash.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace tidewisp::bench {
const AssetBundle& benchBundle();
}

namespace {

using tidewisp::AssetKey;
using tidewisp::bench::benchBundle;

constexpr const char* kPresentKey = "/_quarn/static/chunks/large.js";
constexpr const char* kAbsentKey = "/_quarn/static/chunks/missing.js";
constexpr const char* kSongKey = "/brooksong.mp3";

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const tidewisp::AssetEntry& entryFor(const char* key) {
    const tidewisp::AssetEntry* entry = tidewisp::findAssetEntry(benchBundle(), key);
    if (entry == nullptr) {
        std::fprintf(stderr, "bench bundle lacks %s\n", key);
        std::abort();
    }
    return *entry;
}

void SipHashOfPresentKey(benchmark::State& state) {
    const AssetKey key{kPresentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tidewisp::sipHash13_128(0, benchBundle().hash_key, bytesOf(key.text)));
    }
}
BENCHMARK(SipHashOfPresentKey);

void SipHashOfAbsentKey(benchmark::State& state) {
    const AssetKey key{kAbsentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tidewisp::sipHash13_128(0, benchBundle().hash_key, bytesOf(key.text)));
    }
}
BENCHMARK(SipHashOfAbsentKey);

void LookupPresentKey(benchmark::State& state) {
    const AssetKey key{kPresentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tidewisp::findAssetEntry(benchBundle(), key.text));
    }
}
BENCHMARK(LookupPresentKey);

void GetAbsentKey(benchmark::State& state) {
    const AssetKey key{kAbsentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tidewisp::get(benchBundle(), key));
    }
}
BENCHMARK(GetAbsentKey);

void MemcpyOfSong(benchmark::State& state) {
    const auto decoded = tidewisp::get(benchBundle(), AssetKey{kSongKey});
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[decoded->size()]);
        std::memcpy(fresh.get(), decoded->data(), decoded->size());
        benchmark::DoNotOptimize(fresh.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded->size()));
}
BENCHMARK(MemcpyOfSong)->Unit(benchmark::kMicrosecond);

void ServeSong(benchmark::State& state) {
    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin), &benchBundle()};
    const tidewisp::AssetRequest request{"tidewisp://localhost/brooksong.mp3", "GET", {}, {}};
    std::size_t size = 0;
    for (auto _ : state) {
        auto answer = tidewisp::serveAsset(protocol, request);
        size = answer->body.size();
        benchmark::DoNotOptimize(answer->body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(ServeSong)->Unit(benchmark::kMicrosecond);

void OneShotBrotliOfScript(benchmark::State& state) {
    const tidewisp::AssetEntry& entry = entryFor(kPresentKey);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[entry.decoded_size]);
        std::size_t size = entry.decoded_size;
        if (BrotliDecoderDecompress(entry.data.size(), entry.data.data(), &size, out.get()) !=
            BROTLI_DECODER_RESULT_SUCCESS) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(OneShotBrotliOfScript)->Unit(benchmark::kMicrosecond);

void ServeScript(benchmark::State& state) {
    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin), &benchBundle()};
    const tidewisp::AssetRequest request{
        std::string("tidewisp://localhost") + kPresentKey, "GET", {}, {}};
    for (auto _ : state) {
        auto answer = tidewisp::serveAsset(protocol, request);
        benchmark::DoNotOptimize(answer->body.data());
    }
}
BENCHMARK(ServeScript)->Unit(benchmark::kMicrosecond);

// The console table as usual, then each measured operation against its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // With --benchmark_repetitions the median stands for the benchmark.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            auto& times = times_[run.run_name.function_name];
            if (median || (run.run_type == Run::RT_Iteration && !times.from_median)) {
                times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median};
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const struct {
            const char* name;
            const char* measured;
            const char* baseline;
            double goal;
        } ratios[] = {
            {"lookup_present_vs_siphash", "LookupPresentKey", "SipHashOfPresentKey", 1.3},
            {"get_absent_vs_siphash", "GetAbsentKey", "SipHashOfAbsentKey", 1.3},
            {"serve_song_vs_memcpy", "ServeSong", "MemcpyOfSong", 1.3},
            {"serve_script_vs_oneshot_brotli", "ServeScript", "OneShotBrotliOfScript", 1.1},
        };
        // Real time is what a user waits for; CPU time is steadier on a busy machine.
        for (const auto& ratio : ratios) {
            const auto measured = times_.find(ratio.measured);
            const auto baseline = times_.find(ratio.baseline);
            if (measured != times_.end() && baseline != times_.end() && baseline->second.real > 0 &&
                baseline->second.cpu > 0) {
                std::printf("ratio %s real %.3f cpu %.3f goal <= %.1f\n", ratio.name,
                            measured->second.real / baseline->second.real,
                            measured->second.cpu / baseline->second.cpu, ratio.goal);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool from_median = false;
    };
    std::map<std::string, Times> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
