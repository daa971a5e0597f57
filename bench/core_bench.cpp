// Core micro-benchmarks: each operation and the baseline it is judged against, alone, then
// interleaved in one benchmark whose "ratio" counter is printed after the table.
#include "bundle/asset_bundle.h"
#include "bundle/siphash.h"
#include "protocol/asset_protocol.h"

#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace tidewisp::bench {
// Only declared here. The lookups, the served assets and the baselines read the one bundle this
// returns, so a ratio compares work on the same data.
const AssetBundle& benchBundle();
}

namespace {

using tidewisp::AssetKey;
using tidewisp::bench::benchBundle;

// The two script keys differ in length, 30 characters here and 32 for the absent one. SipHash
// takes its input in 8-byte words, so the absent key costs one more full word (4 against 3). Each
// lookup is therefore compared with a hash of its own key.
constexpr const char* kPresentKey = "/_quarn/static/chunks/large.js";
constexpr const char* kAbsentKey = "/_quarn/static/chunks/missing.js";
constexpr const char* kSongKey = "/brooksong.mp3";

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Ends the run with the key's name when the bundle lacks it, so callers can use the reference
// without a null check.
const tidewisp::AssetEntry& entryFor(const char* key) {
    const tidewisp::AssetEntry* entry = tidewisp::findAssetEntry(benchBundle(), key);
    if (entry == nullptr) {
        std::fprintf(stderr, "bench bundle lacks %s\n", key);
        std::abort();
    }
    return *entry;
}

// Baseline for the two lookup benchmarks. The key is built before the loop, so only the hash with
// the bundle's own hash_key is timed, and DoNotOptimize stops the compiler from dropping the
// unused result.
void SipHashOf(benchmark::State& state, const char* text) {
    const AssetKey key{text};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tidewisp::sipHash13_128(0, benchBundle().hash_key, bytesOf(key.text)));
    }
}
BENCHMARK_CAPTURE(SipHashOf, PresentKey, kPresentKey);
BENCHMARK_CAPTURE(SipHashOf, AbsentKey, kAbsentKey);

// Times the search alone: the result is a pointer to an entry whose data is still
// Brotli-compressed.
void LookupPresentKey(benchmark::State& state) {
    const AssetKey key{kPresentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tidewisp::findAssetEntry(benchBundle(), key.text));
    }
}
BENCHMARK(LookupPresentKey);

// Goes through get, not findAssetEntry, to time the full call for a key with no content to return.
void GetAbsentKey(benchmark::State& state) {
    const AssetKey key{kAbsentKey};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tidewisp::get(benchBundle(), key));
    }
}
BENCHMARK(GetAbsentKey);

// Baseline for ServeSong: one allocation plus one copy of the whole song. The content is fetched
// once before the loop and stays out of the timing.
void MemcpyOfSong(benchmark::State& state) {
    const auto decoded = tidewisp::get(benchBundle(), AssetKey{kSongKey});
    for (auto _ : state) {
        // Plain new[] leaves the bytes uninitialized. std::make_unique would zero them first and
        // make the baseline slower than a bare copy.
        std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[decoded->size()]);
        std::memcpy(fresh.get(), decoded->data(), decoded->size());
        benchmark::DoNotOptimize(fresh.get());
        // Makes the compiler treat the copied bytes as read; otherwise it could remove the memcpy
        // into a buffer nobody uses.
        benchmark::ClobberMemory();
    }
    // Turns the time into a throughput. With a song of 7681581 bytes, 1000 iterations count as
    // 7681581000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded->size()));
}
BENCHMARK(MemcpyOfSong)->Unit(benchmark::kMicrosecond);

// Protocol and request are built once, so an iteration holds the serving call and the release of
// its answer, just as the memcpy baseline includes freeing its buffer.
void ServeSong(benchmark::State& state) {
    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin), &benchBundle()};
    const tidewisp::AssetRequest request{"tidewisp://localhost/brooksong.mp3", "GET", {}, {}};
    std::size_t size = 0;
    for (auto _ : state) {
        auto answer = tidewisp::serveAsset(protocol, request);
        size = tidewisp::bodySize(answer->body);
        benchmark::DoNotOptimize(answer->body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(ServeSong)->Unit(benchmark::kMicrosecond);

// Baseline for ServeScript: a single decoder call into a buffer of exactly the decoded size.
void OneShotBrotliOfScript(benchmark::State& state) {
    const tidewisp::AssetEntry& entry = entryFor(kPresentKey);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[entry.decoded_size]);
        // The decoder reads this as the room available and overwrites it with the bytes written,
        // so it has to be set again for each call.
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
        benchmark::DoNotOptimize(answer->body);
    }
}
BENCHMARK(ServeScript)->Unit(benchmark::kMicrosecond);

// Same-run ratios: the measured operation and its baseline alternate in small batches inside
// one benchmark, so both see the same machine load, and the "ratio" counter is their quotient.
template <class Measured, class Baseline>
void pairedRatio(benchmark::State& state, int batch, Measured measured, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    Clock::duration measured_time{}, baseline_time{};
    // Flipped after each iteration, giving the order baseline, measured, measured, baseline.
    // Neither side always gains or suffers from the caches the other leaves behind.
    bool baseline_first = true;
    // Reads the clock only around the whole batch. For operations of a few nanoseconds a batch of
    // 1000 spreads that cost thinly; the serving benchmarks are long enough for a batch of 1.
    const auto timeBatch = [batch](auto& operation) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            operation();
        }
        return Clock::now() - start;
    };
    // One iteration runs both batches, so the table's time column covers 2000 calls when batch is
    // 1000, not one operation.
    for (auto _ : state) {
        if (baseline_first) {
            baseline_time += timeBatch(baseline);
            measured_time += timeBatch(measured);
        } else {
            measured_time += timeBatch(measured);
            baseline_time += timeBatch(baseline);
        }
        baseline_first = !baseline_first;
    }
    // A quotient of total times: 2600 ticks measured over 2000 for the baseline gives 1.3. The
    // lower bound of 1 tick prevents division by zero.
    state.counters["ratio"] = static_cast<double>(measured_time.count()) /
                              static_cast<double>(std::max<Clock::rep>(baseline_time.count(), 1));
}

// A ratio of 1 means that finding the entry takes as long as hashing its key once.
void RatioLookupPresentVsSipHash(benchmark::State& state) {
    const AssetKey key{kPresentKey};
    pairedRatio(
        state, 1000,
        [&] { benchmark::DoNotOptimize(tidewisp::findAssetEntry(benchBundle(), key.text)); },
        [&] {
            benchmark::DoNotOptimize(
                tidewisp::sipHash13_128(0, benchBundle().hash_key, bytesOf(key.text)));
        });
}
BENCHMARK(RatioLookupPresentVsSipHash);

void RatioGetAbsentVsSipHash(benchmark::State& state) {
    const AssetKey key{kAbsentKey};
    pairedRatio(
        state, 1000, [&] { benchmark::DoNotOptimize(tidewisp::get(benchBundle(), key)); },
        [&] {
            benchmark::DoNotOptimize(
                tidewisp::sipHash13_128(0, benchBundle().hash_key, bytesOf(key.text)));
        });
}
BENCHMARK(RatioGetAbsentVsSipHash);

// The baseline copies from content fetched before the timing starts, which must stay alive until
// pairedRatio returns.
void RatioServeSongVsMemcpy(benchmark::State& state) {
    const auto decoded = tidewisp::get(benchBundle(), AssetKey{kSongKey});
    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin), &benchBundle()};
    const tidewisp::AssetRequest request{"tidewisp://localhost/brooksong.mp3", "GET", {}, {}};
    pairedRatio(
        state, 1,
        [&] {
            auto answer = tidewisp::serveAsset(protocol, request);
            benchmark::DoNotOptimize(answer->body);
        },
        [&] {
            std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[decoded->size()]);
            std::memcpy(fresh.get(), decoded->data(), decoded->size());
            benchmark::DoNotOptimize(fresh.get());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(RatioServeSongVsMemcpy)->Unit(benchmark::kMicrosecond);

// Both sides start from the same compressed entry, so what exceeds 1 is the time serving adds to a
// plain decode.
void RatioServeScriptVsOneShotBrotli(benchmark::State& state) {
    const tidewisp::AssetEntry& entry = entryFor(kPresentKey);
    const tidewisp::AssetProtocol protocol{std::string(tidewisp::kLinuxOrigin), &benchBundle()};
    const tidewisp::AssetRequest request{
        std::string("tidewisp://localhost") + kPresentKey, "GET", {}, {}};
    pairedRatio(
        state, 1,
        [&] {
            auto answer = tidewisp::serveAsset(protocol, request);
            benchmark::DoNotOptimize(answer->body);
        },
        [&] {
            std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[entry.decoded_size]);
            std::size_t size = entry.decoded_size;
            BrotliDecoderDecompress(entry.data.size(), entry.data.data(), &size, out.get());
            benchmark::DoNotOptimize(out.get());
        });
}
BENCHMARK(RatioServeScriptVsOneShotBrotli)->Unit(benchmark::kMicrosecond);

// The console table as usual, then one line per ratio ("ratio <name> <value> goal <= <goal>"),
// the median when the run has repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the table first, then remembers the ratios for Finalize. Runs that failed or carry no
    // ratio counter are passed over.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("ratio");
            if (run.error_occurred || counter == run.counters.end()) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The function name carries no repetition or aggregate suffix, so single runs and
            // their median share one slot.
            auto& ratio = ratios_[run.run_name.function_name];
            // A median replaces whatever is stored, and later single runs cannot replace it.
            // Repetitions of 1.2, 1.4 and 1.5 leave 1.5 at first, then the median sets 1.4.
            // Without repetitions the single run stands, and other aggregates such as the mean are
            // ignored.
            if (median || (run.run_type == Run::RT_Iteration && !ratio.from_median)) {
                ratio = {counter->second.value, median};
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        // Lookups against SipHash are shown without a goal: nobody can feel a few nanoseconds.
        const std::pair<const char*, double> goals[] = {
            {"RatioServeSongVsMemcpy", 1.3},
            {"RatioServeScriptVsOneShotBrotli", 1.1},
        };
        // A benchmark left out by a filter has no stored ratio and prints no line. A measured 1.25
        // for the song prints as "ratio RatioServeSongVsMemcpy 1.250 goal <= 1.3".
        for (const auto& [name, goal] : goals) {
            if (const auto found = ratios_.find(name); found != ratios_.end()) {
                std::printf("ratio %s %.3f goal <= %.1f\n", name, found->second.value, goal);
            }
        }
        std::fflush(stdout);
    }

private:
    struct Ratio {
        double value = 0;
        bool from_median = false;
    };
    std::map<std::string, Ratio> ratios_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so anything left besides the program
    // name is a mistake and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    // The goals are only printed: a ratio above its goal does not change the exit code.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
