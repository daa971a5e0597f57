// tidewisp-bundle-gen: packs a folder into an asset bundle the compiler can embed. Writes
// bundle.cpp (tables and the accessor), bundle.S (the streams, by .incbin) and bundle.streams,
// and does nothing when the folder's listing matches the one recorded by the previous run.
#include "bundle/asset_key.h"
#include "bundle/bundle_format.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tidewisp::Displacement;
using tidewisp::KeyHash;

namespace {

constexpr const char* kToolName = "tidewisp-bundle-gen";
constexpr int kFormatVersion = 4; // bump when the generated files change shape

struct Options {
    fs::path input_dir;
    fs::path output_dir;
    std::string accessor;
    std::set<std::string> damaged_keys; // test fixtures only: these streams get cut short
};

struct InputFile {
    fs::path path;
    std::string relative; // with "/" separators
    std::uintmax_t size = 0;
    long long mtime_ns = 0;
};

struct PackedFile {
    std::string key;
    std::vector<std::uint8_t> stream;
    std::uint32_t decoded_size = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kToolName, message.c_str());
    std::exit(1);
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

long long mtimeNs(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    return ec ? 0
              : std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch())
                    .count();
}

// Depth first; inside each folder by upper-cased name, so "_x" sorts after letters.
void walk(const fs::path& dir, const std::string& relative_dir, std::set<fs::path>& visited,
          std::vector<InputFile>& files) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(dir, ec);
    if (ec) {
        fail("cannot read folder '" + dir.string() + "': " + ec.message());
    }
    if (!visited.insert(canonical).second) {
        return; // a link back to a folder already packed
    }
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        entries.push_back(*it);
    }
    if (ec) {
        fail("cannot read folder '" + dir.string() + "': " + ec.message());
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const std::string name_a = a.path().filename().string();
        const std::string name_b = b.path().filename().string();
        const std::string upper_a = upperCased(name_a), upper_b = upperCased(name_b);
        return upper_a != upper_b ? upper_a < upper_b : name_a < name_b;
    });
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string relative = relative_dir.empty() ? name : relative_dir + "/" + name;
        std::error_code type_ec;
        if (entry.is_directory(type_ec)) {
            walk(entry.path(), relative, visited, files);
        } else if (entry.is_regular_file(type_ec)) {
            InputFile file{entry.path(), relative, entry.file_size(type_ec), mtimeNs(entry.path())};
            if (type_ec) {
                fail("cannot read file '" + entry.path().string() + "': " + type_ec.message());
            }
            files.push_back(std::move(file));
        }
    }
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read file '" + path.string() + "': " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        fail("cannot read file '" + path.string() + "': " + std::strerror(errno));
    }
    return bytes;
}

std::vector<std::uint8_t> brotliCompress(const std::vector<std::uint8_t>& content, int quality) {
    BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    if (encoder == nullptr) {
        fail("out of memory");
    }
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, tidewisp::kStreamWindowBits);
    BrotliEncoderSetParameter(
        encoder, BROTLI_PARAM_SIZE_HINT,
        static_cast<std::uint32_t>(std::min<std::size_t>(content.size(), 1u << 30)));
    // The streaming call, not BrotliEncoderCompress: that one falls back to a 10-bit-window
    // stream for incompressible input, and every stream must declare a 22-bit window.
    std::vector<std::uint8_t> out;
    std::size_t available_in = content.size();
    const std::uint8_t* next_in = content.data();
    for (;;) {
        std::uint8_t buffer[1 << 16];
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        if (!BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &available_in, &next_in,
                                         &available_out, &next_out, nullptr)) {
            fail("Brotli compression failed");
        }
        out.insert(out.end(), buffer, next_out);
        if (BrotliEncoderIsFinished(encoder)) {
            break;
        }
    }
    BrotliEncoderDestroyInstance(encoder);
    return out;
}

// Media and fonts are already compressed: a fast pass tells them apart (a 7.7 MB incompressible
// file takes ~10 s at quality 11 and gains nothing), and only content that shrinks by at least
// 1 % gets the slow, best quality; the rest is stored, so that the run time copies it out
// instead of going through libbrotli.
std::vector<std::uint8_t> compressForBundle(const std::vector<std::uint8_t>& content) {
    const auto barelyShrinks = [&](const std::vector<std::uint8_t>& stream) {
        return stream.size() + content.size() / 100 >= content.size();
    };
    std::vector<std::uint8_t> quick = brotliCompress(content, 5);
    if (barelyShrinks(quick)) {
        return tidewisp::storedStream(content);
    }
    std::vector<std::uint8_t> best = brotliCompress(content, content.size() <= (4u << 20) ? 11 : 9);
    return barelyShrinks(best) ? tidewisp::storedStream(content) : best;
}

// Every stream must decode back to its file before it is embedded.
void verifyStream(const std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& content,
                  const fs::path& path) {
    std::vector<std::uint8_t> decoded(content.size() + 1);
    std::size_t decoded_size = decoded.size();
    if (BrotliDecoderDecompress(stream.size(), stream.data(), &decoded_size, decoded.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded_size != content.size() ||
        !std::equal(content.begin(), content.end(), decoded.begin())) {
        fail("the compressed form of '" + path.string() + "' does not decode back to it");
    }
}

std::string scriptHash(const std::vector<std::uint8_t>& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (!EVP_Digest(content.data(), content.size(), digest, &digest_size, EVP_sha256(), nullptr)) {
        fail("SHA-256 failed");
    }
    unsigned char base64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(base64, digest, static_cast<int>(digest_size));
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64), length) + "'";
}

struct PerfectHash {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;
    std::vector<std::size_t> slot_of; // file index -> slot
};

std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::optional<PerfectHash> tryPerfectHash(const std::vector<std::string>& keys,
                                          std::uint64_t hash_key) {
    const auto n = static_cast<std::uint32_t>(keys.size());
    const auto bucket_count = static_cast<std::uint32_t>(tidewisp::bucketCountFor(n));
    std::vector<KeyHash> hashes;
    for (const auto& key : keys) {
        hashes.push_back(tidewisp::splitKeyHash(hash_key, key));
    }
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) {
        buckets[tidewisp::bucketOf(hashes[i], bucket_count)].push_back(i);
    }
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b) {
        order[b] = b;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });
    PerfectHash result{hash_key, std::vector<Displacement>(bucket_count, {0, 0}),
                       std::vector<std::size_t>(n)};
    std::vector<bool> taken(n, false);
    std::vector<std::size_t> trial;
    for (const std::size_t bucket : order) {
        bool placed = buckets[bucket].empty();
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                trial.clear();
                for (const std::size_t i : buckets[bucket]) {
                    const std::size_t slot = tidewisp::slotOf(hashes[i], {d1, d2}, n);
                    if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
                        break;
                    }
                    trial.push_back(slot);
                }
                if (trial.size() == buckets[bucket].size()) {
                    placed = true;
                    result.displacements[bucket] = {d1, d2};
                    for (std::size_t k = 0; k < trial.size(); ++k) {
                        taken[trial[k]] = true;
                        result.slot_of[buckets[bucket][k]] = trial[k];
                    }
                }
            }
        }
        if (!placed) {
            return std::nullopt;
        }
    }
    return result;
}

PerfectHash buildPerfectHash(const std::vector<std::string>& keys) {
    if (keys.empty()) {
        return {};
    }
    std::uint64_t seed = 0x7469646577697370ULL; // fixed: the same folder gives the same table
    for (int attempt = 0; attempt < 100000; ++attempt) {
        if (auto table = tryPerfectHash(keys, splitMix64(seed))) {
            return *table;
        }
    }
    fail("no perfect hash found");
}

std::string cppStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F || c == '?') {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string symbolPrefix(const std::string& accessor) {
    std::string out = "tidewisp_bundle_";
    for (const char c : accessor) {
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return out;
}

struct Generated {
    std::string cpp;
    std::string assembly;
    std::vector<std::uint8_t> streams;
};

Generated generate(const Options& options, const std::vector<PackedFile>& files,
                   const std::vector<std::string>& script_hashes) {
    std::vector<std::string> keys;
    for (const auto& file : files) {
        keys.push_back(file.key);
    }
    const PerfectHash table = buildPerfectHash(keys);
    std::vector<std::size_t> file_in_slot(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        file_in_slot[table.slot_of[i]] = i;
    }

    const std::string prefix = symbolPrefix(options.accessor);
    Generated out;
    std::ostringstream assembly;
    assembly
        << "// Generated by " << kToolName << ": the compressed streams of the bundle.\n"
        << "#if defined(_WIN32)\n    .section .rdata,\"dr\"\n#else\n    .section .rodata\n#endif\n";
    std::ostringstream cpp;
    cpp << "// Generated by " << kToolName << ": the asset bundle's tables. Do not edit.\n"
        << "#include \"bundle/asset_bundle.h\"\n\n#include <cstdint>\n#include <string_view>\n\n"
        << "extern \"C\" {\n";
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        const PackedFile& file = files[file_in_slot[slot]];
        const std::string symbol = prefix + "_" + std::to_string(slot);
        assembly << "    .globl " << symbol << "\n"
                 << symbol << ":\n    .incbin \"bundle.streams\", " << out.streams.size() << ", "
                 << file.stream.size() << "\n";
        out.streams.insert(out.streams.end(), file.stream.begin(), file.stream.end());
        cpp << "extern const std::uint8_t " << symbol << "[];\n";
    }
    assembly << "#if defined(__ELF__)\n    .section .note.GNU-stack,\"\",%progbits\n#endif\n";
    cpp << "}\n\nnamespace {\n\n";
    if (!files.empty()) {
        cpp << "constinit const tidewisp::AssetEntry kEntries[] = {\n";
        for (std::size_t slot = 0; slot < files.size(); ++slot) {
            const PackedFile& file = files[file_in_slot[slot]];
            cpp << "    {std::string_view(" << cppStringLiteral(file.key) << ", " << file.key.size()
                << "), {" << prefix << "_" << slot << ", " << file.stream.size() << "}, "
                << file.decoded_size << "},\n";
        }
        cpp << "};\n\nconstinit const tidewisp::Displacement kDisplacements[] = {\n";
        for (const Displacement& d : table.displacements) {
            cpp << "    {" << d.d1 << ", " << d.d2 << "},\n";
        }
        cpp << "};\n\n";
    }
    if (!script_hashes.empty()) {
        cpp << "constinit const tidewisp::PolicyHash kScriptHashes[] = {\n";
        for (const auto& hash : script_hashes) {
            cpp << "    {tidewisp::PolicyHashKind::Script, std::string_view("
                << cppStringLiteral(hash) << ", " << hash.size() << ")},\n";
        }
        cpp << "};\n\n";
    }
    char hash_key[32];
    std::snprintf(hash_key, sizeof hash_key, "0x%016llxULL",
                  static_cast<unsigned long long>(table.hash_key));
    cpp << "constinit const tidewisp::AssetBundle kBundle{\n"
        << "    " << (files.empty() ? "{}" : "kEntries") << ",\n"
        << "    " << hash_key << ",\n"
        << "    " << (files.empty() ? "{}" : "kDisplacements") << ",\n"
        << "    " << (script_hashes.empty() ? "{}" : "kScriptHashes") << ",\n"
        << "    {}, // no page carries hashes of its own\n"
        << "    tidewisp::moduloReciprocal(" << table.displacements.size() << "),\n"
        << "    tidewisp::moduloReciprocal(" << files.size() << "),\n};\n\n} // namespace\n\n";

    // "a::b::name" -> declare in namespace a::b, then define.
    const std::size_t split = options.accessor.rfind("::");
    const std::string scope = split == std::string::npos ? "" : options.accessor.substr(0, split);
    const std::string name =
        split == std::string::npos ? options.accessor : options.accessor.substr(split + 2);
    if (!scope.empty()) {
        cpp << "namespace " << scope << " {\n";
    }
    cpp << "const tidewisp::AssetBundle& " << name << "();\n";
    if (!scope.empty()) {
        cpp << "} // namespace " << scope << "\n";
    }
    cpp << "\nconst tidewisp::AssetBundle& " << options.accessor << "() { return kBundle; }\n";
    out.cpp = cpp.str();
    out.assembly = assembly.str();
    return out;
}

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Leaves an unchanged file alone so that nothing downstream is rebuilt for it.
void writeIfChanged(const fs::path& path, std::string_view content) {
    if (const auto existing = readText(path); existing && *existing == content) {
        return;
    }
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            fail("cannot write '" + temporary.string() + "': " + std::strerror(errno));
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        fail("cannot write '" + path.string() + "': " + ec.message());
    }
}

std::string listingOf(const Options& options, const std::vector<InputFile>& files) {
    std::ostringstream listing;
    listing << kToolName << " format " << kFormatVersion << "\n";
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        listing << "generator " << self.string() << " " << fs::file_size(self, ec) << " "
                << mtimeNs(self) << "\n";
    }
    listing << "input " << options.input_dir.string() << "\naccessor " << options.accessor << "\n";
    for (const auto& key : options.damaged_keys) {
        listing << "damaged " << key << "\n";
    }
    for (const auto& file : files) {
        listing << file.size << " " << file.mtime_ns << " " << file.relative << "\n";
    }
    return listing.str();
}

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fail("missing value after " + arg);
            }
            return argv[++i];
        };
        if (arg == "--input") {
            options.input_dir = value();
        } else if (arg == "--output-dir") {
            options.output_dir = value();
        } else if (arg == "--accessor") {
            options.accessor = value();
        } else if (arg == "--damage") {
            options.damaged_keys.insert(value());
        } else {
            fail("unknown argument '" + arg +
                 "'; usage: --input DIR --output-dir DIR --accessor NAME [--damage KEY]...");
        }
    }
    if (options.input_dir.empty() || options.output_dir.empty() || options.accessor.empty()) {
        fail("usage: --input DIR --output-dir DIR --accessor NAME [--damage KEY]...");
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    std::vector<InputFile> inputs;
    std::set<fs::path> visited;
    walk(options.input_dir, "", visited, inputs);

    const fs::path listing_path = options.output_dir / "bundle.inputs";
    const std::string listing = listingOf(options, inputs);
    const bool outputs_exist = fs::exists(options.output_dir / "bundle.cpp") &&
                               fs::exists(options.output_dir / "bundle.S") &&
                               fs::exists(options.output_dir / "bundle.streams");
    if (outputs_exist && readText(listing_path) == listing) {
        return 0; // nothing in the folder changed since the last run
    }

    std::vector<PackedFile> files;
    std::vector<std::string> script_hashes;
    std::map<std::string, std::string> source_of_key;
    for (const auto& input : inputs) {
        const std::vector<std::uint8_t> content = readFile(input.path);
        if (content.size() > UINT32_MAX) {
            fail("file too large for the bundle: '" + input.path.string() + "'");
        }
        PackedFile file{tidewisp::assetKeyFrom(input.relative).text, compressForBundle(content),
                        static_cast<std::uint32_t>(content.size())};
        if (const auto [it, fresh] = source_of_key.emplace(file.key, input.relative); !fresh) {
            fail("'" + input.relative + "' and '" + it->second + "' both map to the key " +
                 file.key);
        }
        verifyStream(file.stream, content, input.path);
        if (input.relative.ends_with(".js")) {
            script_hashes.push_back(scriptHash(content));
        }
        if (options.damaged_keys.count(file.key) != 0) {
            file.stream.resize(file.stream.size() / 2);
        }
        files.push_back(std::move(file));
    }

    std::error_code ec;
    fs::create_directories(options.output_dir, ec);
    if (ec) {
        fail("cannot create '" + options.output_dir.string() + "': " + ec.message());
    }
    const Generated generated = generate(options, files, script_hashes);
    writeIfChanged(options.output_dir / "bundle.streams",
                   std::string_view(reinterpret_cast<const char*>(generated.streams.data()),
                                    generated.streams.size()));
    writeIfChanged(options.output_dir / "bundle.S", generated.assembly);
    writeIfChanged(options.output_dir / "bundle.cpp", generated.cpp);
    writeIfChanged(listing_path, listing);
    return 0;
}
